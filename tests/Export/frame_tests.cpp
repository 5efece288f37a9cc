// Record frame, window writer, network frames, 7k time and GUIDs.

#include "S7kTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>

using namespace S7kDataDefinitions;

namespace {

}  // namespace

TEST(S7kFrame, RecordWithoutPayloadAndEnumerators)
{
    struct Case { uint16_t given, written; };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{65535, 0}}) {
        TestRecord r(c.given);
        const std::string b = Serialise(r);
        ASSERT_EQ(b.size(), 72u);
        EXPECT_EQ(ReadAt<uint32_t>(b, 8), 72u);
        EXPECT_EQ(ReadAt<uint16_t>(b, 42), c.written) << c.given;
        EXPECT_EQ(ReadAt<uint16_t>(b, 48), 0x8000);
        EXPECT_EQ(ReadAt<uint32_t>(b, 68), 0u);  // checksum
    }
    TestRecord r(1);
    const std::string path = WriteTempFile("frame.s7k", Serialise(r));
    const QJsonArray recs = ReadFile(path);
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].toObject()["type"].toInt(), 1013);
    EXPECT_EQ(recs[0].toObject()["device"].toInt(), 13010);
    EXPECT_EQ(recs[0].toObject()["enumerator"].toInt(), 1);
    EXPECT_NEAR(recs[0].toObject()["time"].toDouble(), 1700000000.25, 1e-3);
}

TEST(S7kFrame, UpdateSizeStampsOnlyAnAllZeroTime)
{
    const S7kTime before = NowS7kTime();
    TestRecord zero(RecordFrameHeader(0, S7kTime{}, 1013, 0, 0));
    zero.UpdateSize();
    EXPECT_GE(zero.GetFrame().time.year, before.year);
    EXPECT_FALSE(zero.GetFrame().time.IsZero());
    EXPECT_EQ(zero.GetFrame().size, 72u);

    S7kTime minuteOnly{};
    minuteOnly.minutes = 3;
    TestRecord kept(RecordFrameHeader(0, minuteOnly, 1013, 0, 0));
    kept.UpdateSize();
    EXPECT_EQ(kept.GetFrame().time.year, 0);
    EXPECT_EQ(kept.GetFrame().time.minutes, 3);
}

TEST(S7kFrame, WriteRangeWindowsAreSlicesOfTheRecord)
{
    TestRecord r(0, {5, 0, 11}, 9);  // frame 64, header 9, data 16, checksum 4: 93 bytes
    const std::string whole = Serialise(r);
    ASSERT_EQ(whole.size(), 93u);
    struct Window { uint64_t offset, count; };
    const Window windows[] = {{0, 93}, {0, 1000}, {10, 20}, {60, 8}, {70, 5}, {73, 16}, {75, 3}, {88, 5},
                              {89, 100}, {92, 1}, {93, 10}, {500, 10}, {0, 0}, {64, 9}, {78, 4}};
    for (Window w : windows) {
        BufferStream s;
        const uint64_t n = r.WriteRange(s, w.offset, w.count);
        const std::string expect = w.offset < whole.size() ? whole.substr(w.offset, w.count) : std::string();
        EXPECT_EQ(s.bytes, expect) << w.offset << "+" << w.count;
        EXPECT_EQ(n, expect.size());
    }
}

TEST(S7kFrame, ShortWritesAreReportedAndEndTheWrite)
{
    TestRecord r(0, {40, 40}, 12);
    const uint32_t size = r.GetRecordSize();
    for (size_t limit : {size_t(0), size_t(30), size_t(64), size_t(100), size_t(size - 1)}) {
        BufferStream s(limit);
        EXPECT_EQ(WriteRecord(s, r), limit);
        const size_t writes = s.writes;
        EXPECT_LE(writes, 5u);  // one write per part at most, none after the short one
        EXPECT_EQ(s.bytes, Serialise(r).substr(0, limit));
    }
    // A small record reaches the sink in one write; a large part goes on its own.
    BufferStream whole;
    EXPECT_EQ(WriteRecord(whole, r), size);
    EXPECT_EQ(whole.writes, 1u);
    TestRecord large(0, {10, 100000, 10}, 12);
    BufferStream parts;
    EXPECT_EQ(WriteRecord(parts, large), large.GetRecordSize());
    EXPECT_EQ(parts.writes, 3u);
    EXPECT_TRUE(parts.bytes == Serialise(large));
}

TEST(S7kFrame, FragmentsAtThePacketLimit)
{
    struct Case { size_t size; std::vector<uint32_t> packetSizes; };
    const Case cases[] = {{59964, {60000}}, {59965, {60000, 37}}, {120000, {60000, 60000, 108}}, {72, {108}}};
    for (const Case& c : cases) {
        TestRecord r(0, {c.size - 72}, 4);
        ASSERT_EQ(r.GetRecordSize(), c.size);
        BufferStream s;
        EXPECT_TRUE(r.WriteFragmented(s, 77));
        ASSERT_EQ(s.flushes.size(), c.packetSizes.size());
        size_t pos = 0;
        for (size_t i = 0; i < c.packetSizes.size(); ++i) {
            EXPECT_EQ(ReadAt<uint32_t>(s.bytes, pos + 4), c.packetSizes.size());
            EXPECT_EQ(ReadAt<uint16_t>(s.bytes, pos + 10), 77);
            EXPECT_EQ(ReadAt<uint32_t>(s.bytes, pos + 12), c.packetSizes[i]);
            EXPECT_EQ(ReadAt<uint32_t>(s.bytes, pos + 16), c.size);
            EXPECT_EQ(ReadAt<uint32_t>(s.bytes, pos + 20), i);
            EXPECT_EQ(ReadAt<uint32_t>(s.bytes, pos + 32), 13010u);
            pos += c.packetSizes[i];
            EXPECT_EQ(s.flushes[i], pos);
        }
        ASSERT_EQ(pos, s.bytes.size());
        const std::string net = WriteTempFile("net.bin", s.bytes);
        const std::string out = ::testing::TempDir() + "net.s7k";
        const std::string summary = RunReader("net " + net + " " + out);
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(summary));
        ASSERT_TRUE(doc.isArray()) << summary;
        EXPECT_EQ(doc.array().size(), int(c.packetSizes.size()));
        std::ifstream f(out, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(back == Serialise(r)) << c.size;
    }
}

TEST(S7kFrame, FragmentedWriteEndsWhenTheSinkStops)
{
    TestRecord r(0, {200000}, 4);
    for (size_t limit : {size_t(0), size_t(20), size_t(36), size_t(60010)}) {
        BufferStream s(limit);
        EXPECT_FALSE(r.WriteFragmented(s, 1));
        EXPECT_LE(s.writes, 8u) << limit;
    }
}

TEST(S7kTime, MatchesDatetime)
{
    const double times[] = {0.5, 86399.75, 951782400.0 + 0.125, 1704067199.5 /* 2023-12-31 */,
                            1735603200.0 + 3723.25 /* 2024-12-31, leap year */, 1699999999.999, 4102444800.5};
    std::string args;
    for (double t : times) args += " " + QString::number(t, 'f', 6).toStdString();
    const std::string out = RunReader("time" + args);
    const QJsonArray ref = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    ASSERT_EQ(ref.size(), int(std::size(times))) << out;
    for (size_t i = 0; i < std::size(times); ++i) {
        const S7kTime t = ToS7kTime(times[i]);
        const QJsonObject o = ref[int(i)].toObject();
        EXPECT_EQ(t.year, o["year"].toInt()) << times[i];
        EXPECT_EQ(t.day, o["day"].toInt()) << times[i];
        EXPECT_EQ(t.hours, o["hours"].toInt()) << times[i];
        EXPECT_EQ(t.minutes, o["minutes"].toInt()) << times[i];
        EXPECT_NEAR(t.seconds, o["seconds"].toDouble(), 1e-3) << times[i];
    }
    const S7kTime half = ToS7kTime(0.5);
    EXPECT_EQ(half.year, 1970);
    EXPECT_EQ(half.day, 1);
    EXPECT_FLOAT_EQ(half.seconds, 0.5f);
    EXPECT_EQ(ToS7kTime(1735603200.0 + 10).day, 366);
}

TEST(S7kGuid, DrawsDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto b = CreateRandomGuidBytes();
        seen.insert(std::string(reinterpret_cast<const char*>(b.data()), 16));
    }
    EXPECT_EQ(seen.size(), 64u);
}
