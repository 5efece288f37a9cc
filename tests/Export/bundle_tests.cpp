// Filing the records of a ping by key, the settings-record precedence, completeness, backlog,
// ageing and drain.

#include "S7kPingFixtures.h"

#include "Export/S7kBathyRecords.h"
#include "Export/S7kBundle.h"
#include "Export/S7kCalibrator.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kSampleRecords.h"
#include "Export/S7kSettingsRecords.h"

#include <gtest/gtest.h>

#include <string>

using namespace S7kDataDefinitions;

namespace {

std::shared_ptr<S7kCalibrator> LoadedCalibrator()
{
    auto c = std::make_shared<S7kCalibrator>(CalibrationFile("bundle_cal.xml", FixtureCalibrationXml()));
    c->SelectCalibration(80000, 400000, true, 0.0001f);
    return c;
}

S7kSettings Counts(int bathy, int water, int side, int snippets)
{
    S7kSettings s;
    s.values[0] = bathy;
    s.values[1] = water;
    s.values[2] = side;
    s.values[3] = snippets;
    return s;
}

std::shared_ptr<SonarSettings> Template()
{
    static const auto setup = FixtureSetup();
    return std::make_shared<SonarSettings>(*setup, S7kDeviceInfo());
}

// Feeds one packet kind of a ping the way the export node does: B bathymetry, W water column,
// S side-scan, N snippets, K snippet backscatter.
void Feed(S7kBundle& b, char kind, const FixturePing& f, const std::shared_ptr<SonarSettings>& tmpl = nullptr)
{
    const S7kDeviceInfo d;
    switch (kind) {
    case 'B': {
        auto p = FixtureBathy(f);
        b.AddBathymetry(p, d);
        b.AddSonarSettings(*p, tmpl);
        b.AddSoundVelocity(*p, d);
        b.AddBeamGeometry(*p, d);
        break;
    }
    case 'W': {
        auto s = FixtureScan(f);
        b.AddSonarSettings(*s, tmpl);
        b.AddBeamGeometry(*s, d);
        b.AddWaterColumn(*s, d, -1, -1);
        b.AddSoundVelocity(*s, d);
        b.AddPanTilt(*s, d);
        break;
    }
    case 'S': {
        auto s = FixtureSideScan(f);
        b.AddSonarSettings(*s, tmpl);
        b.AddSideScan(*s, d, 0);
        break;
    }
    case 'N': {
        auto s = FixtureSnippets(f);
        b.AddSonarSettings(*s, tmpl);
        b.AddBeamGeometry(*s, d);
        b.AddSnippets(*s, d);
        break;
    }
    case 'K': {
        auto s = FixtureBackscatter(f);
        b.AddSonarSettings(*s, tmpl);
        b.AddBeamGeometry(*s->GetScan(), d);
        b.AddBackscatter(*s, d);
        break;
    }
    }
}

std::string Types(const S7kPingRecords& p)
{
    std::string out;
    for (const DataRecordFrame* r : p.FileRecords()) out += std::to_string(r->GetRecordType()) + " ";
    if (p.r7006) out += "(7006)";
    return out;
}

}  // namespace

TEST(S7kBundle, CompletenessFollowsTheRequiredCounts)
{
    struct Case {
        int bathy, water, side, snippets;
        bool calibrated;
        const char* packets;
        bool complete;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, "", false},    {0, 0, 0, 0, false, "W", true},     {1, 0, 0, 0, false, "W", false},
        {1, 0, 0, 0, false, "WB", true},   {0, 1, 0, 0, false, "B", false},    {0, 1, 0, 0, false, "BW", true},
        {1, 1, 1, 0, false, "BW", false},  {1, 1, 1, 0, false, "BWS", true},   {0, 0, 0, 1, true, "N", false},
        {0, 0, 0, 1, true, "NK", true},    {0, 0, 0, 1, false, "N", true},     {0, 0, 0, 1, false, "K", false},
        {1, 0, 0, 1, true, "BKN", true},   {1, 0, 0, 1, true, "BN", false},
    };
    for (const Case& c : cases) {
        S7kBundle b;
        b.SetSettings(Counts(c.bathy, c.water, c.side, c.snippets));
        if (c.calibrated) b.SetCalibrators(LoadedCalibrator(), nullptr, nullptr);
        for (const char* k = c.packets; *k; ++k) Feed(b, *k, FixturePing{});
        EXPECT_EQ(b.HasCompletePing(), c.complete) << c.packets << " counts " << c.bathy << c.water << c.side << c.snippets;
    }
}

TEST(S7kBundle, ASetHoldsTheRecordsOfEveryBranch)
{
    // Bathymetry required: the scan waits; its 7000, 7004, 7610 win over the bathymetry's.
    S7kBundle b;
    b.SetSettings(Counts(1, 0, 0, 0));
    Feed(b, 'W', FixturePing{}, Template());
    EXPECT_FALSE(b.HasCompletePing());
    Feed(b, 'B', FixturePing{}, Template());
    ASSERT_TRUE(b.HasCompletePing());
    S7kPingRecords p;
    b.TakeFront(p);
    EXPECT_EQ(Types(p), "7000 7004 7042 7027 7610 1017 (7006)");
    EXPECT_EQ(b.PendingCount(), 0u);
    // The scan's beam geometry stayed (8 beams of the scan, not the bathymetry's 8 points: look at the angles).
    const QJsonObject g = ReadOne(*p.r7004);
    EXPECT_NEAR(g["horizontal"].toArray()[0].toDouble(), -1.0, 1e-6);
    // The bathymetry corrects the kept 7000: sample rate from the bathymetry.
    EXPECT_EQ(Num(ReadOne(*p.r7000), "sample_rate"), 78125.0);

    // Counts 0: every packet's records leave as a set of their own; a later packet of the same ping starts anew.
    S7kBundle loose;
    Feed(loose, 'S', FixturePing{});
    ASSERT_TRUE(loose.HasCompletePing());
    loose.TakeFront(p);
    EXPECT_EQ(Types(p), "7007 ");
    Feed(loose, 'N', FixturePing{});
    loose.TakeFront(p);
    EXPECT_EQ(Types(p), "7004 7028 ");
}

TEST(S7kBundle, SettingsRecordPrecedence)
{
    // Each kind carries its own frequency so the kept 7000 shows its source.
    const std::map<char, float> frequency = {{'B', 100000}, {'W', 200000}, {'S', 300000}, {'N', 350000}, {'K', 450000}};
    struct Case {
        const char* order;
        uint8_t flags;
        S7kSettings counts;
        char source;  // 0: no 7000
    };
    const Case cases[] = {
        {"BW", 0, Counts(1, 0, 0, 0), 'W'},   {"WB", 0, Counts(1, 0, 0, 0), 'W'},   {"SW", 0, Counts(1, 0, 0, 0), 'S'},
        {"BS", 0, Counts(1, 0, 0, 0), 'S'},   {"WN", 0, Counts(1, 0, 0, 0), 'W'},   {"SN", 0, Counts(1, 0, 0, 0), 'S'},
        {"BN", 0, Counts(1, 0, 0, 0), 'N'},   {"NK", 0, Counts(1, 0, 0, 0), 'N'},   {"KN", 0, Counts(1, 0, 0, 0), 'N'},
        {"BK", 0, Counts(1, 0, 0, 0), 'K'},   {"WK", 0, Counts(1, 0, 0, 0), 'W'},
        // Band 1 of a multi-frequency ping: no 7000 from bathymetry while samples are wanted.
        {"B", 0x50, Counts(1, 1, 0, 0), 0},   {"B", 0x50, Counts(1, 0, 0, 0), 'B'}, {"B", 0x40, Counts(1, 1, 0, 0), 'B'},
    };
    for (const Case& c : cases) {
        S7kBundle b;
        b.SetSettings(c.counts);
        for (const char* k = c.order; *k; ++k) {
            FixturePing f;
            f.flags = c.flags;
            f.frequency = frequency.at(*k);
            Feed(b, *k, f, Template());
        }
        S7kPingRecords p;
        ASSERT_TRUE(b.TryTakeFront(p)) << c.order;
        if (!c.source) {
            EXPECT_FALSE(p.r7000) << c.order;
            continue;
        }
        ASSERT_TRUE(p.r7000) << c.order;
        EXPECT_EQ(Num(ReadOne(*p.r7000), "frequency"), frequency.at(c.source)) << c.order;
    }
    // No template yet: the other records are filed, no 7000.
    S7kBundle b;
    Feed(b, 'B', FixturePing{});
    S7kPingRecords p;
    b.TakeFront(p);
    EXPECT_EQ(Types(p), "7004 7027 7610 (7006)");
}

TEST(S7kBundle, BandKeysAndTheBackscatterTable)
{
    S7kBundle b;
    b.SetSettings(Counts(1, 0, 0, 0));
    b.SetCalibrators(nullptr, LoadedCalibrator(), nullptr);
    FixturePing band0, band1, single;
    band0.ping = band1.ping = 7;
    band0.flags = 0x40;
    band1.flags = 0x50;
    single.ping = 14;
    Feed(b, 'K', band0);
    Feed(b, 'K', band1);
    Feed(b, 'W', single);
    EXPECT_EQ(b.PendingKeys(), (std::vector<int32_t>{14, 15}));
    S7kPingRecords p;
    b.TakeFront(p);
    // Band 0 uses table 1 (loaded): 7058; the single-frequency ping 14 shares its key.
    EXPECT_TRUE(p.r7058);
    EXPECT_TRUE(p.r7042);
    b.TakeFront(p);
    EXPECT_FALSE(p.r7058);  // band 1 needs table 2, which is missing
    EXPECT_TRUE(p.r7004);
}

TEST(S7kBundle, BacklogAgeingAndDrain)
{
    double now = 1000.0;
    S7kBundle b([&] { return now; });
    b.SetSettings(Counts(1, 0, 0, 0));
    for (int i = 1; i <= 10; ++i) {
        FixturePing f;
        f.ping = i;
        Feed(b, 'W', f);
        EXPECT_FALSE(b.HasCompletePing()) << i;
    }
    FixturePing eleventh;
    eleventh.ping = 11;
    Feed(b, 'W', eleventh);
    ASSERT_TRUE(b.HasCompletePing());
    S7kPingRecords p;
    b.TakeFront(p);
    EXPECT_EQ(Num(ReadOne(*p.r7042), "ping"), 1);
    EXPECT_FALSE(b.HasCompletePing());

    // An aged entry is released, not destroyed; younger ones stay.
    while (b.TryTakeFront(p)) {
    }
    FixturePing old, young;
    old.ping = 20;
    young.ping = 21;
    Feed(b, 'W', old);
    now += 9.0;
    Feed(b, 'W', young);
    now += 1.0;
    EXPECT_FALSE(b.HasCompletePing());
    now += 0.5;
    ASSERT_TRUE(b.HasCompletePing());
    b.TakeFront(p);
    EXPECT_TRUE(p.r7042);
    EXPECT_EQ(b.PendingKeys(), (std::vector<int32_t>{21}));
    EXPECT_FALSE(b.HasCompletePing());
    now += 100.0;  // no TakeFront destroys anything, however old
    EXPECT_EQ(b.PendingCount(), 1u);

    // Drain: lowest key first, incomplete ones included.
    for (int i : {40, 30}) {
        FixturePing f;
        f.ping = i;
        Feed(b, 'W', f);
    }
    std::vector<int> drained;
    while (b.TryTakeFront(p)) drained.push_back(int(Num(ReadOne(*p.r7042), "ping")));
    EXPECT_EQ(drained, (std::vector<int>{21, 30, 40}));
    EXPECT_FALSE(b.TryTakeFront(p));
    EXPECT_THROW(b.TakeFront(p), std::logic_error);

    // Ageing applies to every entry: an incomplete ping behind newer complete ones (ping numbers
    // that started again lower) is released once aged, before the lower keys.
    b.SetSettings(Counts(0, 1, 0, 0));
    FixturePing stuck, fresh;
    stuck.ping = 500;
    fresh.ping = 3;
    Feed(b, 'B', stuck);  // water column wanted, never comes
    now += 5.0;
    Feed(b, 'W', fresh);
    Feed(b, 'B', fresh);  // complete, lower key
    ASSERT_TRUE(b.HasCompletePing());
    b.TakeFront(p);
    EXPECT_EQ(b.PendingKeys(), (std::vector<int32_t>{500}));
    EXPECT_FALSE(b.HasCompletePing());
    FixturePing later;
    later.ping = 4;
    now += 5.5;
    Feed(b, 'B', later);  // incomplete and young: only the aged entry makes a release
    ASSERT_TRUE(b.HasCompletePing());
    b.TakeFront(p);
    EXPECT_TRUE(p.r7006);
    EXPECT_EQ(b.PendingKeys(), (std::vector<int32_t>{4}));
    EXPECT_FALSE(b.HasCompletePing());
}
