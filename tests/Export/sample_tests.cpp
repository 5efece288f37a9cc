// Beamformed, compressed water-column, side-scan and snippet records.

#include "S7kTestSupport.h"
#include "support/LogCapture.h"

#include "Export/S7kSampleRecords.h"
#include "Export/S7kTranspose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace S7kDataDefinitions;

namespace {

S7kDeviceInfo SampleDevice()
{
    S7kDeviceInfo d;
    d.device_id = 13007;
    d.serial_number = 55;
    return d;
}

SnippetScan TestSnippets(int beams, int length, int format = 3)
{
    SnippetScan s;
    s.header.ping = TestPing(beams, length, format);
    const int bytes = StoredSampleBytes(format);
    s.samples.resize(size_t(beams) * length * bytes);
    for (int i = 0; i < length; ++i)
        for (int b = 0; b < beams; ++b) {
            const uint16_t v = uint16_t(1000 * b + i);
            if (bytes == 2) std::memcpy(s.samples.data() + 2 * (size_t(i) * beams + b), &v, 2);
        }
    for (int b = 0; b < beams; ++b) {
        s.beam_angles.push_back(-0.5f + 0.1f * b);
        s.window_start.push_back(uint16_t(100 + b));
        s.bottom_sample.push_back(uint16_t(105 + b));
    }
    return s;
}

// Flat seafloor 64 m deep under beams at -0.5, 0 and 0.5 rad (m = e = 0.5 m per sample).
BathyPoints FlatBottom()
{
    BathyPoints p = TestBathy({});
    p.header.sample_rate = 1500.0f;
    p.header.sound_velocity = 1500.0f;
    for (float a : {-0.5f, 0.0f, 0.5f}) p.AddPoint(TestPoint(uint32_t(std::lround(128.0 / std::cos(a))), a));
    return p;
}

}  // namespace

TEST(S7kBeamformed, SamplesAfterTheFirstIndex)
{
    SonarScan scan = TestScan(4, 3, 2);
    const QJsonObject o = ReadOne(BeamformedData(scan, SampleDevice()));
    EXPECT_EQ(Num(o, "beams"), 4);
    EXPECT_EQ(Num(o, "samples"), 5);
    const QJsonArray a = o["amplitude"].toArray();
    ASSERT_EQ(a.size(), 20);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i].toInt(), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a[(2 + i) * 4 + j].toInt(), 100 * i + j);

    LogCapture log("BeamformedData");
    SonarScan bytes8 = TestScan(4, 3, 2, 0);
    BeamformedData b8(bytes8, SampleDevice());
    EXPECT_EQ(b8.GetRecordSize(), 68u + 52u + 80u);
    EXPECT_EQ(log.Count("Error when creating S7k Beamformed Data Data:/nCan't export data with Bytes depth 1"), 1u);
    EXPECT_EQ(ReadOne(b8)["amplitude"].toArray()[10].toInt(), 0);

    SonarScan mag = TestScan(4, 3, 0, 35);  // 2-byte magnitudes
    EXPECT_EQ(ReadOne(BeamformedData(mag, SampleDevice()))["amplitude"].toArray()[5].toInt(), 101);

    // A scan longer than one copy block, not a whole number of blocks (37 x 7 after 3 empty rows).
    SonarScan wide = TestScan(37, 7, 3);
    const QJsonArray w = ReadOne(BeamformedData(wide, SampleDevice()))["amplitude"].toArray();
    ASSERT_EQ(w.size(), 37 * 10);
    for (int i = 0; i < 37 * 3; ++i) ASSERT_EQ(w[i].toInt(), 0) << i;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 37; ++j) ASSERT_EQ(w[(3 + i) * 37 + j].toInt(), 100 * i + j) << i << " " << j;
}

TEST(S7kCompressedWatercolumn, WholeBeamsWithoutBottom)
{
    std::vector<uint16_t> scratch;
    SonarScan scan = TestScan(3, 6, 2);
    scan.header.ping.flags = 0x40 | 0x10;
    CompressedWatercolumnData r(scan, SampleDevice(), scratch, 78125.0f, nullptr, -1, -1);
    const QJsonObject o = ReadOne(r);
    EXPECT_EQ(Num(o, "ping"), 21);
    EXPECT_EQ(Num(o, "beams"), 3);
    EXPECT_EQ(Num(o, "samples"), 8);
    EXPECT_EQ(Num(o, "first"), 2);
    EXPECT_EQ(Num(o, "compressed"), 2 + 6);
    EXPECT_EQ(Num(o, "flags"), 0x142);  // divisor 78125 / 19531.25 = 4
    EXPECT_FLOAT_EQ(float(Num(o, "sample_rate")), 19531.25f);
    const QJsonArray beams = o["beam_data"].toArray();
    ASSERT_EQ(beams.size(), 3);
    const QJsonArray b1 = beams[1].toArray()[2].toArray();
    ASSERT_EQ(b1.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b1[i].toInt(), 100 * i + 1);

    // A start range moves the first kept sample: m = 1480 / (19531.25 * 2).
    const double m = 1480.0 / (19531.25 * 2);
    CompressedWatercolumnData s(scan, SampleDevice(), scratch, 78125.0f, nullptr, 5 * m + 1e-9, -1);
    const QJsonObject so = ReadOne(s);
    EXPECT_EQ(Num(so, "first"), 5);
    EXPECT_EQ(Num(so, "compressed"), 5 + 3);
    EXPECT_EQ(so["beam_data"].toArray()[0].toArray()[2].toArray()[0].toInt(), 300);

    struct Divisor { float device; uint32_t flags; };
    for (Divisor d : {Divisor{19531.25f, 0x112}, Divisor{1e9f, 0x1F2}, Divisor{-50000.0f, 0x1F2}, Divisor{0.0f, 0x102}})
        EXPECT_EQ(Num(ReadOne(CompressedWatercolumnData(scan, SampleDevice(), scratch, d.device, nullptr, -1, -1)), "flags"),
                  d.flags);
}

TEST(S7kCompressedWatercolumn, CutBehindTheBottom)
{
    std::vector<uint16_t> scratch;
    SonarScan scan = TestScan(4, 200, 10);
    scan.header.ping.sample_rate = 1500.0f;
    scan.header.ping.sound_velocity = 1500.0f;
    scan.beam_angles = {-0.5f, 0.0f, 0.25f, 0.7f};
    const BathyPoints bottom = FlatBottom();
    const double m = 0.5;
    auto expectKept = [&](double R) { return int(std::min(200.0, std::max(0.0, std::ceil(1.1 * R / m) - 10))); };
    const double r0 = double(bottom.points[0][0].sample) * 0.5;
    // The line through the detections at 0 and 0.5 rad, in the direction 0.25 rad.
    const double ra = 64.0, rb = double(bottom.points[0][2].sample) * 0.5, t = 0.25, t2 = 0.5;
    const double r2 = (ra * rb * std::sin(t2)) / (std::cos(t) * (rb * std::sin(t2)) - std::sin(t) * (rb * std::cos(t2) - ra));

    CompressedWatercolumnData r(scan, SampleDevice(), scratch, 1500.0f, &bottom, -1, -1);
    const QJsonObject o = ReadOne(r);
    EXPECT_EQ(Num(o, "flags"), 0x113);  // divisor 1, bottom used
    const QJsonArray beams = o["beam_data"].toArray();
    ASSERT_EQ(beams.size(), 4);
    EXPECT_EQ(beams[0].toArray()[1].toInt(), expectKept(r0));
    EXPECT_EQ(beams[1].toArray()[1].toInt(), 131);  // 64 m: ceil(140.8) - 10
    EXPECT_EQ(beams[2].toArray()[1].toInt(), expectKept(r2));
    EXPECT_EQ(beams[3].toArray()[1].toInt(), 200);  // beyond the detections: everything
    EXPECT_EQ(Num(o, "compressed"), 10 + 200);
    EXPECT_EQ(beams[1].toArray()[2].toArray()[130].toInt(), 100 * 130 + 1);

    // A depth limit shortens the beams inside it.
    const QJsonObject lim = ReadOne(CompressedWatercolumnData(scan, SampleDevice(), scratch, 1500.0f, &bottom, -1, 40));
    EXPECT_EQ(lim["beam_data"].toArray()[1].toArray()[1].toInt(), expectKept(40.0));
    EXPECT_EQ(lim["beam_data"].toArray()[0].toArray()[1].toInt(), expectKept(40.0 / std::cos(0.5)));

    // Fewer than 3 detections: no fit, whole beams, no bottom flag.
    BathyPoints two = FlatBottom();
    two.points[0].pop_back();
    const QJsonObject o2 = ReadOne(CompressedWatercolumnData(scan, SampleDevice(), scratch, 1500.0f, &two, -1, -1));
    EXPECT_EQ(Num(o2, "flags"), 0x112);
    for (const auto& b : o2["beam_data"].toArray()) EXPECT_EQ(b.toArray()[1].toInt(), 200);
}

// Blocks of 8 beams x 8 samples beside the beams and samples they leave: every beam's run equals
// the scan's column, with counts that end inside a block, at 0, at the longest and in long runs.
TEST(S7kTranspose, BeamRunsEqualTheScanColumns)
{
    struct Case {
        size_t beams;
        int64_t rows, first;
        int64_t (*count)(size_t beam, int64_t full);
    };
    const Case cases[] = {
        {8, 16, 0, [](size_t, int64_t full) { return full; }},
        {21, 45, 3, [](size_t, int64_t full) { return full; }},
        {21, 45, 3, [](size_t b, int64_t full) { return int64_t(b * 7) % (full + 1); }},
        {17, 30, 0, [](size_t b, int64_t full) { return b == 9 ? int64_t(0) : full - int64_t(b % 3); }},
        {3, 5, 1, [](size_t b, int64_t) { return int64_t(b); }},
        // Runs of several hundred samples, ending on both sides of 256 and 512.
        {19, 700, 5, [](size_t b, int64_t full) { return full - int64_t(b * 41) % 460; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beams) + " beams, " + std::to_string(c.rows) + " rows");
        std::vector<uint16_t> scan(c.beams * size_t(c.rows));
        for (size_t i = 0; i < scan.size(); ++i) scan[i] = uint16_t(i * 2654435761u >> 7);
        const int64_t full = c.rows - c.first;
        std::vector<int64_t> counts(c.beams);
        int64_t longest = 0;
        for (size_t b = 0; b < c.beams; ++b) longest = std::max(longest, counts[b] = c.count(b, full));
        // Each run at an odd distance from the last, as in the record.
        std::vector<uint8_t> out(c.beams * (2 * size_t(full) + 3), 0xEE);
        std::vector<uint8_t*> runs(c.beams);
        for (size_t b = 0; b < c.beams; ++b) runs[b] = out.data() + b * (2 * size_t(full) + 3) + 1;
        S7kDataDefinitions::TransposeBeams(reinterpret_cast<const uint8_t*>(scan.data()), c.beams, c.first,
                                           counts.data(), longest, runs.data());
        for (size_t b = 0; b < c.beams; ++b) {
            for (int64_t s = 0; s < counts[b]; ++s) {
                uint16_t v;
                std::memcpy(&v, runs[b] + 2 * s, 2);
                ASSERT_EQ(v, scan[size_t(c.first + s) * c.beams + b]) << "beam " << b << " sample " << s;
            }
            for (uint8_t* p = runs[b] + 2 * counts[b]; p < runs[b] + 2 * full + 2; ++p)
                ASSERT_EQ(*p, 0xEE) << "beam " << b << ": written past its count";
        }
    }
}

// The beams' and detections' cosines and sines are kept from record to record: records in turn,
// with angle lists that come back, change and differ only in the sign of a zero, are each what
// a thread that made no record before makes of them.
TEST(S7kCompressedWatercolumn, RecordsInTurnEqualRecordsMadeAlone)
{
    const std::vector<float> first = {-0.6f, -0.2f, 0.0f, 0.15f, 0.4f, 0.65f};
    std::vector<float> other = first;
    for (float& a : other) a = 0.5f * a + 0.3f;
    std::vector<float> negativeZero = first;
    negativeZero[2] = -0.0f;
    struct Record {
        const std::vector<float>* beams;
        const std::vector<float>* detections;
        double depthLimit;
    };
    const Record records[] = {
        {&first, &first, -1}, {&first, &first, 30}, {&other, &first, -1}, {&first, &other, 30},
        {&negativeZero, &negativeZero, -1}, {&first, &first, -1}, {&other, &other, 25},
    };
    const auto make = [](const Record& r) {
        SonarScan scan = TestScan(int(r.beams->size()), 160, 4);
        scan.header.ping.sample_rate = 1500.0f;
        scan.header.ping.sound_velocity = 1500.0f;
        scan.beam_angles = *r.beams;
        BathyPoints bottom = TestBathy({});
        bottom.header.sample_rate = 1500.0f;
        bottom.header.sound_velocity = 1500.0f;
        for (size_t i = 0; i < r.detections->size(); ++i) {
            const float a = (*r.detections)[i];
            bottom.AddPoint(TestPoint(uint32_t(std::lround((100.0 + 7.0 * double(i)) / std::cos(a))), a));
        }
        std::vector<uint16_t> scratch;
        return Serialise(CompressedWatercolumnData(scan, SampleDevice(), scratch, 1500.0f, &bottom, -1, r.depthLimit));
    };
    for (size_t k = 0; k < std::size(records); ++k) {
        const std::string inTurn = make(records[k]);
        std::string alone;
        std::thread([&] { alone = make(records[k]); }).join();
        EXPECT_TRUE(inTurn == alone) << "record " << k;
    }
}

TEST(S7kSampleRecords, MalformedScansAreRefused)
{
    std::vector<uint16_t> scratch;
    SonarScan angles = TestScan(4, 10);
    angles.beam_angles.pop_back();
    EXPECT_THROW(CompressedWatercolumnData(angles, SampleDevice(), scratch, 78125.0f, nullptr, -1, -1), std::invalid_argument);
    SonarScan shortBuffer = TestScan(4, 10);
    shortBuffer.samples.resize(79);
    EXPECT_THROW(CompressedWatercolumnData(shortBuffer, SampleDevice(), scratch, 78125.0f, nullptr, -1, -1),
                 std::invalid_argument);
    EXPECT_THROW(BeamformedData(shortBuffer, SampleDevice()), std::invalid_argument);
    SonarScan negative = TestScan(4, 10);
    negative.header.ping.sample_count = -3;
    EXPECT_THROW(BeamformedData(negative, SampleDevice()), std::invalid_argument);

    SideScan side;
    side.header.ping = TestPing(1, 100);
    side.samples.resize(399);
    EXPECT_THROW(SideScanData(side, SampleDevice(), 0), std::invalid_argument);

    SnippetScan snip = TestSnippets(3, 5);
    snip.window_start.pop_back();
    EXPECT_THROW(SnippetData(snip, SampleDevice()), std::invalid_argument);
    SnippetScan snipShort = TestSnippets(3, 5);
    snipShort.samples.resize(29);
    EXPECT_THROW(SnippetData(snipShort, SampleDevice()), std::invalid_argument);

    // A scan without a sample rate still gives a well-formed record (whole beams).
    SonarScan noRate = TestScan(3, 4);
    noRate.header.ping.sample_rate = 0.0f;
    BathyPoints bottom = TestBathy({TestPoint(100, -0.5f), TestPoint(90, 0.0f), TestPoint(100, 0.5f)});
    const QJsonObject nr = ReadOne(CompressedWatercolumnData(noRate, SampleDevice(), scratch, 78125.0f, &bottom, 5, 20));
    EXPECT_EQ(nr["beam_data"].toArray().size(), 3);

    // One-byte samples: logged, the record holds no samples.
    LogCapture log("CompressedWatercolumnData");
    SonarScan bytes8 = TestScan(3, 4, 0, 0);
    const QJsonObject o = ReadOne(CompressedWatercolumnData(bytes8, SampleDevice(), scratch, 78125.0f, nullptr, -1, -1));
    EXPECT_EQ(o["payload"].toInt(), 18);
    EXPECT_EQ(Num(o, "compressed"), 0);
    EXPECT_EQ(log.Count("Can't export data with Bytes depth 1"), 1u);
}

TEST(S7kSideScan, PortAndStarboardAfterLeadingZeros)
{
    SideScan side;
    side.header.ping = TestPing(1, 100, 3, 10);
    side.header.ping.flags = 0x20;
    for (int i = 0; i < 100; ++i) {
        const uint16_t port = uint16_t(i + 1), stbd = uint16_t(1000 + i);
        side.samples.insert(side.samples.end(), {uint8_t(port), uint8_t(port >> 8), uint8_t(stbd), uint8_t(stbd >> 8)});
    }
    const QJsonObject o = ReadOne(SideScanData(side, SampleDevice(), 101));
    EXPECT_EQ(Num(o, "samples"), 110);
    EXPECT_EQ(Num(o, "nadir_depth"), 50);
    EXPECT_EQ(Num(o, "control_flags"), 1);
    EXPECT_EQ(Num(o, "beams_per_side"), 1);
    EXPECT_EQ(Num(o, "bytes_per_sample"), 2);
    EXPECT_NEAR(Num(o, "time"), 1700000100.5 + 0.00002, 1e-4);
    const QJsonArray port = o["port"].toArray(), stbd = o["starboard"].toArray();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(port[i].toInt(), 0);
        EXPECT_EQ(stbd[i].toInt(), 0);
    }
    EXPECT_EQ(port[10].toInt(), 1);
    EXPECT_EQ(stbd[109].toInt(), 1099);
}

TEST(S7kSnippets, DescriptorsAndBeamMajorSamples)
{
    const SnippetScan snip = TestSnippets(3, 5);
    const QJsonObject o = ReadOne(SnippetData(snip, SampleDevice()));
    EXPECT_EQ(Num(o, "beams"), 3);
    const QJsonArray d = o["descriptors"].toArray();
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[2].toArray()[0].toInt(), 2);
    EXPECT_EQ(d[2].toArray()[1].toInt(), 102);
    EXPECT_EQ(d[2].toArray()[2].toInt(), 107);
    EXPECT_EQ(d[2].toArray()[3].toInt(), 106);
    const QJsonArray s = o["samples"].toArray();
    ASSERT_EQ(s.size(), 15);
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s[b * 5 + i].toInt(), 1000 * b + i);

    LogCapture log("SnippetData");
    const SnippetScan bytes8 = TestSnippets(3, 5, 0);
    SnippetData r(bytes8, SampleDevice());
    EXPECT_EQ(r.GetRecordSize(), 64u + 46u + 14u * 3u + 4u);
    EXPECT_EQ(log.Count("Error when creating S7k Snippet Data Data: Can't export data with Bytes depth 1"), 1u);
    EXPECT_EQ(ReadOne(r)["samples"].toArray().size(), 0);
}

// Records built inside a sharing scope are byte for byte the records built alone: a record from
// the same scan takes the kept data where its runs are the same, copies its runs from a record
// whose runs hold them (later start, nearer cut), and transposes the scan where none does; a
// scan whose samples change in place between scopes is read again; shared data outlives the
// scope and the record that made it.
TEST(S7kSampleDataShare, SharedRecordsEqualRecordsMadeAlone)
{
    SonarScan scan = TestScan(9, 200, 10);
    scan.header.ping.sample_rate = 1500.0f;
    scan.header.ping.sound_velocity = 1500.0f;
    scan.beam_angles = {-0.6f, -0.45f, -0.3f, -0.15f, 0.0f, 0.15f, 0.3f, 0.45f, 0.6f};
    const BathyPoints bottom = FlatBottom();
    SnippetScan snip = TestSnippets(9, 12);
    struct Water {
        double start, depthLimit;
    };
    const std::vector<Water> waters = {{8, 40}, {-1, 40}, {-1, 40}, {-1, -1}, {12, 40}, {8, -1}, {8, 40}};
    const auto water = [&](const Water& w) {
        std::vector<uint16_t> scratch;
        return std::make_unique<CompressedWatercolumnData>(scan, SampleDevice(), scratch, 1500.0f, &bottom, w.start,
                                                           w.depthLimit);
    };
    const auto expectAlone = [&](const char* round) {
        std::vector<std::string> alone;
        for (const Water& w : waters) alone.push_back(Serialise(*water(w)));
        const std::string snipAlone = Serialise(SnippetData(snip, SampleDevice()));

        std::vector<std::unique_ptr<DataRecordFrame>> records;
        {
            const SampleDataShare outer;
            for (size_t k = 0; k < waters.size(); ++k) {
                const SampleDataShare inner;  // nested scopes keep the outer one's data
                records.push_back(water(waters[k]));
            }
            records.push_back(std::make_unique<SnippetData>(snip, SampleDevice()));
            records.push_back(std::make_unique<SnippetData>(snip, SampleDevice()));
        }
        records.erase(records.begin());  // the first record's data stays with the others
        for (size_t k = 1; k < waters.size(); ++k)
            EXPECT_TRUE(Serialise(*records[k - 1]) == alone[k]) << round << ": water column " << k;
        EXPECT_TRUE(Serialise(*records[waters.size() - 1]) == snipAlone) << round << ": first snippets";
        EXPECT_TRUE(Serialise(*records[waters.size()]) == snipAlone) << round << ": second snippets";
    };
    expectAlone("first");
    // The same objects with new samples in the same buffers.
    for (size_t i = 0; i < scan.samples.size(); ++i) scan.samples[i] = uint8_t(scan.samples[i] * 7 + 3);
    for (size_t i = 0; i < snip.samples.size(); ++i) snip.samples[i] = uint8_t(snip.samples[i] * 5 + 1);
    expectAlone("changed in place");
}
