/*
 * Runs the same operations on setups of record versions 0 to 16 and on numbers outside that range,
 * and checks which fields each version reads, writes or ignores. A test fills a zeroed record,
 * hands it to a SonarSetup, which picks the version object, then calls setters and getters and
 * looks at the raw record. Expected values mostly branch on Effective, which maps numbers outside
 * 0 to 16 to the rules of version 16, while the record itself keeps its own number. The random
 * records use fixed seeds, so a failure can be repeated.
 */
#include "model/SonarSetup.h"
#include "model/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <typeinfo>
#include <vector>

namespace
{
using Fill = std::function<void(SonarSetupData&)>;

// Fields that fill does not touch stay 0. The version is written last, so a fill callback cannot
// change it by accident.
std::unique_ptr<SonarSetupData> Record(int version, const Fill& fill = {})
{
    auto r = std::make_unique<SonarSetupData>();
    std::memset(r.get(), 0, sizeof *r);
    if (fill)
        fill(*r);
    r->version = version;
    return r;
}

// The record goes in through SetSetupData, so any rebuilding done for old versions has already
// happened when a test gets the setup. Later writes through GetSetupData come after it.
std::unique_ptr<SonarSetup> MakeSetup(int version, const Fill& fill = {})
{
    auto s = std::make_unique<SonarSetup>();
    s->SetSetupData(*Record(version, fill));
    return s;
}

// Every version number a recording can carry, and some it should not.
const std::vector<int> kVersions = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1000};

// The version whose rules apply to a record version.
int Effective(int v) { return (v < 0 || v > 16) ? 16 : v; }

// Takes a snapshot, so a later change to the setup does not alter the bytes being compared.
std::vector<unsigned char> Bytes(const SonarSetupData& d)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&d);
    return std::vector<unsigned char>(p, p + sizeof d);
}

// Random bytes with valid flag bytes.
std::unique_ptr<SonarSetupData> RandomRecord(int version, unsigned seed)
{
    std::vector<unsigned char> raw(sizeof(SonarSetupData));
    std::mt19937 rng(seed);
    for (auto& b : raw)
        b = static_cast<unsigned char>(rng());
    // Must come before the bytes become a record: a random byte such as 0x7F is not a valid bool.
    NormaliseSetupFlags(raw.data());
    auto r = std::make_unique<SonarSetupData>();
    SonarSetupDataFromBytes(*r, raw.data(), raw.size());
    // The random bytes cover the version field too, so the wanted number is put in afterwards.
    r->version = version;
    return r;
}

// Start scan and stop scan lie next to each other with 8 bytes each, so 16 bytes from start_scan
// cover both.
bool IsGateField(std::size_t i)
{
    return (i >= offsetof(SonarSetupData, start_scan) && i < offsetof(SonarSetupData, start_scan) + 16);
}
}  // namespace

TEST(SonarSetupVersions, FactoryPicksTheClassOfTheVersion)
{
    // Version 3 has no class of its own and shares that of version 4. Numbers below 0 or above 16
    // get the class of version 16.
    const std::vector<std::pair<int, const std::type_info*>> table = {
        {0, &typeid(SonarSetup_V00)},   {1, &typeid(SonarSetup_V01)},   {2, &typeid(SonarSetup_V02)},
        {3, &typeid(SonarSetup_V04)},   {4, &typeid(SonarSetup_V04)},   {5, &typeid(SonarSetup_V05)},
        {6, &typeid(SonarSetup_V06)},   {7, &typeid(SonarSetup_V07)},   {8, &typeid(SonarSetup_V08)},
        {9, &typeid(SonarSetup_V09)},   {10, &typeid(SonarSetup_V010)}, {11, &typeid(SonarSetup_V011)},
        {12, &typeid(SonarSetup_V012)}, {13, &typeid(SonarSetup_V013)}, {14, &typeid(SonarSetup_V014)},
        {15, &typeid(SonarSetup_V015)}, {16, &typeid(SonarSetup_V016)}, {17, &typeid(SonarSetup_V016)},
        {-1, &typeid(SonarSetup_V016)}, {INT32_MIN, &typeid(SonarSetup_V016)},
    };
    for (const auto& [version, type] : table) {
        auto s = MakeSetup(version);
        // typeid on the returned reference gives the dynamic type of the version object, not the
        // declared base type.
        EXPECT_EQ(typeid(s->GetVersionObject()), *type) << version;
    }
}

TEST(SonarSetupVersions, RecordsReadBackByteForByte)
{
    for (int v : kVersions) {
        for (unsigned seed : {1u, 2u}) {
            // Each version and seed pair gets a different record; the + 1 keeps version -1 from
            // making the added term negative before the cast to unsigned.
            auto src = RandomRecord(v, seed * 100 + static_cast<unsigned>(v + 1));
            SonarSetup s;
            s.SetSetupData(*src);
            const auto in = Bytes(*src), out = Bytes(s.GetSetupData());
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (Effective(v) <= 4 && IsGateField(i))
                    continue;  // versions 0 to 4 rebuild start and stop scan
                // Fatal, so a shifted field reports its first wrong byte instead of hundreds.
                ASSERT_EQ(in[i], out[i]) << "version " << v << " byte " << i;
            }
            // Fed back into a new setup, the record stays as it is, fix-ups included.
            SonarSetup again;
            again.SetSetupData(s.GetSetupData());
            // Versions up to 4 build their gate again on the second load, so the whole record is
            // compared from version 5 on.
            if (Effective(v) >= 5) {
                EXPECT_EQ(Bytes(again.GetSetupData()), out) << v;
            }
            // An unknown number such as 1000 also survives both loads.
            EXPECT_EQ(again.GetSetupData().version, v);
        }
    }
}

TEST(SonarSetupVersions, SettersNeverRewriteTheVersion)
{
    for (int v : kVersions) {
        auto s = MakeSetup(v);
        const int32_t thresholds[5] = {1, 2, 3, 4, 5};
        s->SetPingRate(3.5f);
        s->SetStartRange(2);
        s->SetStopRange(40);
        s->SetStartDepth(3);
        s->SetStopDepth(30);
        s->SetDirection(10);
        s->SetViewingSector(90);
        s->SetGuiGateMode(1);
        s->SetSonarGateMode(1);
        s->SetSoundVelocity(1490);
        s->SetTriggerMode(4);
        s->SetTiltAngle(5);
        s->SetOrientationAngle(7);
        s->SetMultidetectThresholds(thresholds);
        s->SetTxSettings({3, 1.0f, 2.0f});
        s->SetMsbSettings(MsbSettings());
        s->SetTimingSource({1, "ntp"});
        // Also holds for 17 and -1: they follow the rules of version 16 without being renumbered
        // to it.
        EXPECT_EQ(s->GetSetupData().version, v);
    }
}

TEST(SonarSetupVersions, OldGateLayoutIsRebuiltOnConstruction)
{
    // Returns a callback that holds gateMode by value, so it stays valid after this outer call has
    // ended.
    auto fill = [](int gateMode) {
        return [gateMode](SonarSetupData& d) {
            d.sonar_gate_mode = gateMode;
            d.start_v4 = 5;
            d.stop_depth_v4 = 50;
            d.start_angle = 30;
            d.end_angle = 150;
            d.mode = 1;
            d.start_scan = 7;   // whatever the old record held
            d.stop_scan = 70;
        };
    };
    for (int v : {0, 1, 2, 3, 4}) {
        auto s = MakeSetup(v, fill(0));
        // The start is copied from start_v4. With gate mode 0 the stop depth becomes a range
        // through the 30 degree edge: 50 / sin 30 = 100.
        EXPECT_DOUBLE_EQ(s->GetSetupData().start_scan, 5.0) << v;
        EXPECT_NEAR(s->GetSetupData().stop_scan, 100.0, 1e-9) << v;
        EXPECT_NEAR(s->GetStopRange(), 100.0, 1e-9) << v;
        // The scan values found in the record are saved before they are overwritten, so the old
        // gate still reads 7 and 70.
        EXPECT_DOUBLE_EQ(s->GetOldStartScan(), 7.0) << v;
        EXPECT_DOUBLE_EQ(s->GetOldStopScan(), 70.0) << v;
        // With gate mode 1 the stop depth is stored unconverted.
        EXPECT_NEAR(MakeSetup(v, fill(1))->GetSetupData().stop_scan, 50.0, 1e-9) << v;
    }
    // From version 5 on the record is taken as it is.
    auto s = MakeSetup(5, fill(0));
    EXPECT_EQ(s->GetSetupData().start_scan, 7.0);
    EXPECT_EQ(s->GetSetupData().stop_scan, 70.0);
    EXPECT_EQ(s->GetOldStartScan(), 7.0);
}

TEST(SonarSetupVersions, PingRate)
{
    for (int v : kVersions) {
        auto s = MakeSetup(v);
        s->SetPingRate(7.9f);
        // In versions 0 and 1 the four bytes of ping_rate hold an integer, though the field is
        // declared as a float. They are therefore copied into an int32_t to see the stored value.
        if (Effective(v) <= 1) {
            int32_t stored;
            std::memcpy(&stored, &s->GetSetupData().ping_rate, 4);
            EXPECT_EQ(stored, 7) << v;
            EXPECT_EQ(s->GetPingRate(), 7.0f) << v;
            // The fraction is cut toward zero, so -7.9 gives -7 and not -8.
            s->SetPingRate(-7.9f);
            EXPECT_EQ(s->GetPingRate(), -7.0f) << v;
            // Neither NaN nor 1e20 fits an int32_t, and converting them directly would be
            // undefined; both are stored as 0.
            s->SetPingRate(NAN);
            EXPECT_EQ(s->GetPingRate(), 0.0f) << v;
            s->SetPingRate(1e20f);
            EXPECT_EQ(s->GetPingRate(), 0.0f) << v;
        } else {
            EXPECT_EQ(s->GetSetupData().ping_rate, 7.9f) << v;
            EXPECT_EQ(s->GetPingRate(), 7.9f) << v;
        }
    }
}

TEST(SonarSetupVersions, RangeStartAndSpan)
{
    // Fills the gate fields of all layouts with different numbers, so a version that reads the
    // wrong field gives a visibly wrong result.
    auto fill = [](SonarSetupData& d) {
        d.range_start_v0 = 2;
        d.range_span_v0 = 30;
        d.start_v4 = 5;
        d.stop_depth_v4 = 50;
        d.start_angle = 30;
        d.end_angle = 150;
        d.mode = 1;
        d.sonar_gate_mode = 1;
        d.start_scan = 4;
        d.stop_scan = 44;
    };
    for (int v : kVersions) {
        auto s = MakeSetup(v, fill);
        s->SetTiltAngle(0);  // versions 8 to 11 keep tilt + 180 in bathymetry mode
        const int e = Effective(v);
        if (e == 0) {
            // Version 0 takes start and span directly from its own two fields.
            EXPECT_EQ(s->GetRangeStart(), 2.0f);
            EXPECT_EQ(s->GetRangeSpan(), 30.0f);
            EXPECT_EQ(s->GetStartRange(), 2.0);
        } else if (e <= 4) {
            EXPECT_EQ(s->GetRangeStart(), 5.0f) << v;
            // The span is worked out from the depths: 50 / sin 30 - 5 = 95.
            EXPECT_NEAR(s->GetRangeSpan(), 95.0f, 1e-4) << v;
            EXPECT_EQ(s->GetStartRange(), 5.0) << v;
        } else {
            EXPECT_EQ(s->GetRangeStart(), 4.0f) << v;
            EXPECT_EQ(s->GetStartRange(), 4.0) << v;
            // Gate by depth: the stop depth 44 is a range of 88 through the 30 degree edge.
            const double stopRange = e >= 15 ? 44.0 : 88.0;  // version 15 has gui_gate_mode 0 here
            EXPECT_NEAR(s->GetStopRange(), stopRange, 1e-9) << v;
            // The span follows from the stop range: 88 - 4 = 84 when gated by depth, 44 - 4 = 40
            // from version 15 on.
            EXPECT_NEAR(s->GetRangeSpan(), stopRange - 4.0, 1e-4) << v;
        }
    }
}

TEST(SonarSetupVersions, StopRangeOfOldVersionsFallsBackToStartPlusSpan)
{
    for (int v : {0, 1, 4}) {
        auto s = MakeSetup(v, [](SonarSetupData& d) {
            d.range_start_v0 = 2;
            d.range_span_v0 = 30;
            d.start_v4 = 0;
            d.stop_depth_v4 = 0;
            d.sonar_gate_mode = 1;
        });
        // The case needs a stop scan of 0, which the rebuild yields from a stop depth of 0. A
        // positive stop scan would be returned directly and the sum never reached.
        ASSERT_EQ(s->GetSetupData().stop_scan, 0.0);
        // For version 0 the sum is 2 + 30 = 32.
        const double expected = v == 0 ? 32.0 : s->GetRangeStart() + s->GetRangeSpan();
        EXPECT_DOUBLE_EQ(s->GetStopRange(), expected) << v;
    }
}

TEST(SonarSetupVersions, GateSetters)
{
    auto sector = [](SonarSetupData& d) {
        d.start_angle = 30;
        d.end_angle = 150;
        d.mode = 1;
    };
    // Versions 0 to 4 write their own fields.
    for (int v : {0, 2, 3, 4}) {
        auto s = MakeSetup(v, sector);
        s->SetStartDepth(3);
        // In these versions start depth and start range share the field start_v4, so the later
        // SetStartRange replaces the 3 written here.
        EXPECT_EQ(s->GetSetupData().start_v4, 3.0f);
        EXPECT_EQ(s->GetStartDepth(), 3.0);
        s->SetStopDepth(30);
        EXPECT_EQ(s->GetStopDepth(), 30.0);
        s->SetStartRange(5);
        EXPECT_EQ(s->GetSetupData().start_v4, 5.0f);
        // Version 0 counts the span from range_start_v0 (0), the others from start_v4 (5):
        // sin 30 x (span + 5).
        s->SetStopRange(105);
        // Version 0 gets a span of 105 - 0 and stores 0.5 x (105 + 5) = 55. The others get 105 - 5
        // = 100 and store 0.5 x (100 + 5) = 52.5.
        EXPECT_NEAR(s->GetSetupData().stop_depth_v4, v == 0 ? 55.0f : 52.5f, 1e-4) << v;
        // The setters leave the rebuilt scan fields alone, so start_scan still has its value from
        // loading.
        EXPECT_EQ(s->GetSetupData().start_scan, 0.0);
    }
    // Versions 5 to 14 write start and stop scan whatever the gate mode.
    for (int v = 5; v <= 14; ++v) {
        for (int gate : {0, 1, 2}) {
            auto s = MakeSetup(v, [&](SonarSetupData& d) {
                sector(d);
                d.sonar_gate_mode = gate;
            });
            s->SetStartRange(2);
            s->SetStopRange(20);
            EXPECT_EQ(s->GetSetupData().start_scan, 2.0);
            EXPECT_EQ(s->GetSetupData().stop_scan, 20.0);
            // Depth and range setters write the same two fields here, so the last call decides
            // what they hold.
            s->SetStartDepth(3);
            s->SetStopDepth(30);
            EXPECT_EQ(s->GetStartDepth(), 3.0);
            EXPECT_EQ(s->GetSetupData().stop_scan, 30.0);
            const double stopDepth = gate != 0 ? 30.0 : 15.0;  // as a range, 30 m reach 15 m deep
            EXPECT_NEAR(s->GetStopDepth(), stopDepth, 1e-9) << v << " gate " << gate;
        }
    }
    // Versions 15 and 16 follow the GUI gate mode.
    for (int v : {15, 16, 17}) {
        auto s = MakeSetup(v, sector);
        // GUI gate mode 1 gates by depth: the range setters have no effect and the depth setters
        // write the scan fields.
        s->SetGuiGateMode(1);
        s->SetStartRange(2);
        s->SetStopRange(20);
        EXPECT_EQ(s->GetSetupData().start_scan, 0.0);
        EXPECT_EQ(s->GetSetupData().stop_scan, 0.0);
        s->SetStartDepth(3);
        s->SetStopDepth(30);
        EXPECT_EQ(s->GetSetupData().start_scan, 3.0);
        EXPECT_EQ(s->GetSetupData().stop_scan, 30.0);
        EXPECT_EQ(s->GetStartDepth(), 3.0);
        EXPECT_EQ(s->GetStopDepth(), 30.0);

        // GUI gate mode 0 gates by range, so the roles are swapped: the 4 and 40 are dropped and
        // the earlier 3 and 30 stay.
        s->SetGuiGateMode(0);
        s->SetStartDepth(4);
        s->SetStopDepth(40);
        EXPECT_EQ(s->GetSetupData().start_scan, 3.0);
        EXPECT_EQ(s->GetSetupData().stop_scan, 30.0);
        // In range mode the start depth reads as 0, whatever the start scan holds.
        EXPECT_EQ(s->GetStartDepth(), 0.0);
        s->SetStartRange(2);
        s->SetStopRange(20);
        EXPECT_EQ(s->GetSetupData().start_scan, 2.0);
        EXPECT_EQ(s->GetSetupData().stop_scan, 20.0);
        // Unlike versions 5 to 14, the stop is not turned into a depth here: it reads 20, not 20 x
        // sin 30 = 10.
        EXPECT_EQ(s->GetStopDepth(), 20.0);

        // In mode 2 both stop setters write the stop scan, while the start range is ignored.
        s->SetGuiGateMode(2);
        s->SetStartRange(9);  // only in range mode
        s->SetStopRange(21);
        EXPECT_EQ(s->GetSetupData().start_scan, 2.0);
        EXPECT_EQ(s->GetSetupData().stop_scan, 21.0);
        s->SetStopDepth(22);
        EXPECT_EQ(s->GetSetupData().stop_scan, 22.0);
    }
}

TEST(SonarSetupVersions, StopRangeInDepthModeUsesTiltedEdges)
{
    auto s = MakeSetup(16, [](SonarSetupData& d) {
        d.start_angle = 30;
        d.end_angle = 150;
        d.mode = 1;
        d.gui_gate_mode = 1;
        d.stop_scan = 50;
    });
    // The stop scan is a depth in this mode: 50 / sin 30 = 100.
    EXPECT_NEAR(s->GetStopRange(), 100.0, 1e-9);
    // The old stop was taken from the record on loading, so it gives the same range.
    EXPECT_NEAR(s->GetOldStopRange(), 100.0, 1e-9);
    s->SetTiltAngle(30);  // edges 60 and 180: the sine floors at sin 10 degrees in bathymetry mode
    // The edge at 180 has a sine near 0, so the floor decides and the range is 50 / sin 10, about
    // 287.9.
    EXPECT_NEAR(s->GetStopRange(), RangeFromDepth(50, 60, 180, 1), 1e-9);
    s->GetSetupData().gui_gate_mode = 2;
    // In mode 2 the stop scan is already a range, so neither tilt nor edges change it.
    EXPECT_EQ(s->GetStopRange(), 50.0);
}

TEST(SonarSetupVersions, OldStopDepthAndRange)
{
    for (int v : {5, 14, 16}) {
        auto s = MakeSetup(v, [](SonarSetupData& d) {
            d.start_angle = 30;
            d.end_angle = 150;
            d.mode = 1;
            d.stop_scan = 40;
        });
        // Gate by range (mode 0 in each version): the old stop read as a depth goes through the edges.
        s->SetOldStopScan(0);
        EXPECT_NEAR(s->GetOldStopDepth(), 20.0, 1e-9) << v;
        EXPECT_EQ(s->GetOldStopRange(), 40.0) << v;
        s->SetOldStopScan(60);
        // A positive old stop wins over the record: 60 x sin 30 = 30. The conversion happens in
        // version 16 too, although GetStopDepth there returns a range-mode stop as it is.
        EXPECT_NEAR(s->GetOldStopDepth(), 30.0, 1e-9) << v;
        EXPECT_EQ(s->GetOldStopRange(), 60.0) << v;
    }
}

TEST(SonarSetupVersions, SectorKeepsWidthAndDirection)
{
    for (int v : kVersions) {
        auto s = MakeSetup(v, [](SonarSetupData& d) {
            d.start_angle = 20;
            d.end_angle = 100;
            d.mode = 1;
        });
        // Direction 0 centres the sector on 90. The sector from 20 to 100 is 80 wide and moves to
        // 50 to 130; widening it to 120 then gives 30 to 150.
        s->SetDirection(0);
        s->SetViewingSector(120);
        EXPECT_EQ(s->GetSetupData().start_angle, 30.0f) << v;
        EXPECT_EQ(s->GetSetupData().end_angle, 150.0f) << v;
        EXPECT_EQ(s->GetDirection(), 0.0) << v;
        EXPECT_EQ(s->GetViewingSector(), 120.0f) << v;
        s->SetDirection(-15);
        // The centre moves to 90 - 15 = 75, and half the width of 120 below it is 15.
        EXPECT_EQ(s->GetSetupData().start_angle, 15.0f) << v;
        EXPECT_EQ(s->GetViewingSector(), 120.0f) << v;
    }
}

TEST(SonarSetupVersions, OldVersionsKeepTheStopRangeWhenTheSectorTurnsInForwardLookingMode)
{
    auto s = MakeSetup(4, [](SonarSetupData& d) {
        d.start_angle = 30;
        d.end_angle = 150;
        d.mode = 0;
        d.start_v4 = 0;
        d.stop_depth_v4 = 0;
        d.sonar_gate_mode = 1;
    });
    s->GetSetupData().stop_scan = 0;  // make GetStopRange use start + span
    // The span counts from start_v4, which is 0, so the stored depth becomes 100 x sin 30 = 50 and
    // start plus span reads back as 100.
    s->SetStopRange(100);
    const double before = s->GetStopRange();
    s->SetViewingSector(60);  // the edges move to 60 and 120: the depth is given back for the same range
    EXPECT_NEAR(s->GetStopRange(), before, 1e-3);
    // Without the correction the depth would stay at 50 and the range would shrink to 50 / sin 60,
    // about 57.7. The depth is raised to about 86.6 instead.
    EXPECT_NEAR(s->GetSetupData().stop_depth_v4, 100 * std::sin(60 * M_PI / 180), 1e-3);
}

TEST(SonarSetupVersions, SoundVelocity)
{
    for (int v : kVersions) {
        auto s = MakeSetup(v);
        s->SetSoundVelocity(1499.7f);
        // Up to version 5 the velocity lives in an integer field, so 1499.7 loses its fraction.
        // From version 6 on it has a float field. Each version leaves the other field untouched,
        // which the zeros prove.
        if (Effective(v) <= 5) {
            EXPECT_EQ(s->GetSetupData().sound_velocity_v5, 1499) << v;
            EXPECT_EQ(s->GetSoundVelocity(), 1499.0f) << v;
            EXPECT_EQ(s->GetSetupData().sound_velocity, 0.0f) << v;
        } else {
            EXPECT_EQ(s->GetSetupData().sound_velocity, 1499.7f) << v;
            EXPECT_EQ(s->GetSoundVelocity(), 1499.7f) << v;
            EXPECT_EQ(s->GetSetupData().sound_velocity_v5, 0) << v;
        }
    }
}

TEST(SonarSetupVersions, GateModes)
{
    for (int v : kVersions) {
        const int e = Effective(v);
        auto s = MakeSetup(v, [](SonarSetupData& d) {
            d.sonar_gate_mode = 5;
            d.gui_gate_mode = 1;
            d.roll_compensation = 1;
        });
        if (e < 15) {
            EXPECT_EQ(s->GetGuiGateMode(), -1) << v;
            // Before version 15 active roll compensation makes the sonar gate mode read as 2,
            // although 5 is stored.
            EXPECT_EQ(s->GetSonarGateMode(), 2) << v;
            s->SetGuiGateMode(0);
            // These versions ignore the GUI mode setter, so the 1 from the record stays.
            EXPECT_EQ(s->GetSetupData().gui_gate_mode, 1) << v;
            s->GetSetupData().roll_compensation = 0;
            // With roll compensation off the stored number comes back unchanged, even one outside
            // 0 to 2.
            EXPECT_EQ(s->GetSonarGateMode(), 5) << v;
            s->SetSonarGateMode(2);
            // The GUI mode is derived here: a sonar gate mode of 2 shows as GUI mode 2, while the
            // 5 before gave -1.
            EXPECT_EQ(s->GetGuiGateMode(), 2) << v;
        } else {
            EXPECT_EQ(s->GetGuiGateMode(), 1) << v;
            // From version 15 on roll compensation no longer affects the answer, and both modes
            // come from their own fields.
            EXPECT_EQ(s->GetSonarGateMode(), 5) << v;
            s->SetGuiGateMode(0);
            EXPECT_EQ(s->GetGuiGateMode(), 0) << v;
        }
    }
}

TEST(SonarSetupVersions, TimingSourceIsHeldFromVersion6)
{
    for (int v : kVersions) {
        auto s = MakeSetup(v);
        s->SetTimingSource({3, "ntp.example"});
        // Filled beforehand, so versions without a timing source must be seen to clear both
        // members and not just leave them.
        TimingSource t{9, "x"};
        s->GetTimingSource(t);
        if (Effective(v) >= 6) {
            EXPECT_EQ(t.source, 3) << v;
            EXPECT_EQ(t.server, "ntp.example") << v;
        } else {
            EXPECT_EQ(t.source, 0) << v;
            EXPECT_EQ(t.server, "") << v;
        }
    }
}

TEST(SonarSetupVersions, TriggerMode)
{
    auto make = [](int v, float rate, bool adaptive, int stored) {
        return MakeSetup(v, [=](SonarSetupData& d) {
            d.ping_rate = rate;
            d.adaptive_ping_rate_v6 = adaptive;
            d.trigger_mode = stored;
        });
    };
    for (int v : {0, 2, 5, 6}) {
        // Up to version 6 the mode is derived: a positive ping rate gives 0 even with the adaptive
        // flag set. A rate of 0 gives 3 with the flag and 2 without it. In version 0 the bits of
        // 5.0f are read as an integer, which is still positive.
        EXPECT_EQ(make(v, 5.0f, true, 4)->GetTriggerMode(), 0) << v;
        EXPECT_EQ(make(v, 0.0f, false, 4)->GetTriggerMode(), 2) << v;
        EXPECT_EQ(make(v, 0.0f, true, 4)->GetTriggerMode(), 3) << v;
        auto s = make(v, 0.0f, false, 4);
        s->SetTriggerMode(1);
        // With a derived mode the setter has nothing to store, so the 4 stays.
        EXPECT_EQ(s->GetSetupData().trigger_mode, 4) << v;
    }
    for (int v : {7, 12, 16}) {
        // From version 7 on the stored mode counts, whatever rate and adaptive flag say.
        EXPECT_EQ(make(v, 5.0f, true, 4)->GetTriggerMode(), 4) << v;
        auto s = make(v, 0.0f, false, 4);
        s->SetTriggerMode(1);
        EXPECT_EQ(s->GetTriggerMode(), 1) << v;
    }
}

TEST(SonarSetupVersions, TiltAndOrientation)
{
    // Before version 8: no tilt; orientation in whole degrees, rounded half away from zero.
    for (int v : {0, 4, 7}) {
        auto s = MakeSetup(v);
        s->SetTiltAngle(12);
        EXPECT_EQ(s->GetTiltAngle(), 0.0f);
        EXPECT_EQ(s->GetSetupData().tilt_angle, 0.0f);
        s->SetOrientationAngle(2.5f);
        EXPECT_EQ(s->GetSetupData().orientation_angle_v7, 3);
        s->SetOrientationAngle(-2.5f);
        EXPECT_EQ(s->GetOrientationAngle(), -3.0f);
        s->SetOrientationAngle(INFINITY);
        // Infinity has no whole-degree value and is stored as 0.
        EXPECT_EQ(s->GetOrientationAngle(), 0.0f);
    }
    // Versions 8 to 11 share offset 304.
    for (int v : {8, 10, 11}) {
        auto bathy = MakeSetup(v, [](SonarSetupData& d) {
            d.mode = 1;
            d.tilt_angle = 195.0f;
        });
        // In mode 1 the shared field holds tilt + 180: 195 reads as a tilt of 15, and -5 is
        // written as 175. The orientation is then a fixed 180.
        EXPECT_EQ(bathy->GetTiltAngle(), 15.0f) << v;
        EXPECT_EQ(bathy->GetOrientationAngle(), 180.0f) << v;
        bathy->SetTiltAngle(-5);
        EXPECT_EQ(bathy->GetSetupData().tilt_angle, 175.0f) << v;
        auto flv = MakeSetup(v, [](SonarSetupData& d) { d.tilt_angle = 195.0f; });
        // In mode 0 the same number is the orientation, and the tilt reads as 0.
        EXPECT_EQ(flv->GetTiltAngle(), 0.0f) << v;
        EXPECT_EQ(flv->GetOrientationAngle(), 195.0f) << v;
        flv->SetOrientationAngle(33);
        EXPECT_EQ(flv->GetSetupData().tilt_angle, 33.0f) << v;
        flv->SetTiltAngle(4);
        // The tilt setter adds no 180 in this mode and replaces the orientation of 33 written just
        // before, as both share the field.
        EXPECT_EQ(flv->GetSetupData().tilt_angle, 4.0f) << v;
    }
    // From version 12 each has its own field.
    for (int v : {12, 16}) {
        auto s = MakeSetup(v, [](SonarSetupData& d) { d.mode = 1; });
        s->SetTiltAngle(15);
        s->SetOrientationAngle(33);
        EXPECT_EQ(s->GetSetupData().tilt_angle, 15.0f);
        EXPECT_EQ(s->GetSetupData().orientation_angle, 33.0f);
        // Read only after both setters have run, which proves that the second did not overwrite
        // the first.
        EXPECT_EQ(s->GetTiltAngle(), 15.0f);
        EXPECT_EQ(s->GetOrientationAngle(), 33.0f);
    }
}

TEST(SonarSetupVersions, SonarTypeMinAngleAperture)
{
    auto fill = [](int beams) {
        return [beams](SonarSetupData& d) {
            d.beam_count_v12 = beams;
            d.sonar_kind = 8;
            d.roll_margin = 12.5;
            d.aperture_size = 32;
            d.aperture_shading = 3;
        };
    };
    for (int v : kVersions) {
        const int e = Effective(v);
        // 256 and 512 are the beam counts with a meaning of their own; 0 and -4 stand for counts
        // that select nothing.
        for (int beams : {256, 512, 0, -4}) {
            auto s = MakeSetup(v, fill(beams));
            SonarTypeInfo t;
            s->GetSonarType(t);
            // Before version 9 the answer is fixed and nothing is read from the record, so the
            // beam count makes no difference.
            if (e < 9) {
                EXPECT_EQ(t.GetType(), 3);
                EXPECT_EQ(t.GetKind(), 4);
                EXPECT_EQ(t.GetNumberOfBeams(), 256);
            } else if (e <= 12 && beams == 256) {
                EXPECT_EQ(t.GetType(), 5) << v;
                EXPECT_EQ(t.GetKind(), 4) << v;
            } else if (e <= 12 && beams == 512) {
                EXPECT_EQ(t.GetType(), 4) << v;
                EXPECT_EQ(t.GetKind(), 3) << v;
            } else {
                // Versions 9 to 12 come here for other beam counts, later versions for all four,
                // and sonar_kind decides: kind 8 belongs to type 6.
                EXPECT_EQ(t.GetKind(), 8) << v << " beams " << beams;
                EXPECT_EQ(t.GetType(), 6) << v;
                EXPECT_TRUE(t.IsSubtype6()) << v;
            }
        }
        auto s = MakeSetup(v, fill(0));
        EXPECT_EQ(s->GetMinAngle(), e < 9 ? 10.0 : 12.5) << v;
        // The sector loses the minimum angle on both sides: 180 - 2 x 10 = 160 before version 9,
        // 180 - 2 x 12.5 = 155 from there on.
        EXPECT_EQ(s->GetMaxViewingSector(), e < 9 ? 160.0 : 155.0) << v;
        // Before version 11 size 64 and shading 1 are fixed, and the 32 and 3 in the record are
        // ignored.
        EXPECT_EQ(s->GetApertureSize(), e < 11 ? 64 : 32) << v;
        EXPECT_EQ(s->GetApertureShading(), e < 11 ? 1 : 3) << v;
    }
}

TEST(SonarSetupVersions, MultidetectThresholdsAndMsb)
{
    const int32_t in[5] = {10, 20, 30, 40, 50};
    MsbSettings msb;
    msb.set1 = {370, 80, 15, 300};
    msb.set2 = {190, 80, 15, 300};
    for (int v : kVersions) {
        const int e = Effective(v);
        auto s = MakeSetup(v);
        s->SetMultidetectThresholds(in);
        // The -1 values show that the getter writes all five entries, also in versions before 14,
        // where they become 0.
        int32_t out[5] = {-1, -1, -1, -1, -1};
        s->GetMultidetectThresholds(out);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], e >= 14 ? in[i] : 0) << v;

        s->SetMsbSettings(msb);
        MsbSettings got;
        got.set1.frequency = -1;
        s->GetMsbSettings(got);
        if (e == 16) {
            EXPECT_EQ(got, msb);
            EXPECT_TRUE(s->HasMsb());
            EXPECT_EQ(s->GetSetupData().msb1.frequency, 370.0f);
            EXPECT_EQ(s->GetSetupData().msb2.frequency, 190.0f);
        } else {
            // Before version 16 the setter stores nothing and the getter returns a default
            // MsbSettings. That is not all zeros: the first set has a sweep time of 400.
            EXPECT_EQ(got, MsbSettings()) << v;
            EXPECT_EQ(got.set1.sweep_time, 400.0f);
            EXPECT_EQ(got.set2.sweep_time, 0.0f);
            EXPECT_FALSE(s->HasMsb()) << v;
        }
    }
    auto s = MakeSetup(16);
    // The second set needs a sweep time above 0 to count, so the same settings with 0 there no
    // longer report MSB, although version 16 stores them.
    msb.set2.sweep_time = 0;
    s->SetMsbSettings(msb);
    EXPECT_FALSE(s->HasMsb());
}

TEST(SonarSetupVersions, TxSettingsInEveryVersion)
{
    // There is no branch on Effective here: the transmit settings use the same fields in all
    // versions, including the numbers outside 0 to 16.
    for (int v : kVersions) {
        auto s = MakeSetup(v);
        s->SetTxSettings({3, 12.5f, 40.0f});
        TxSettings t;
        s->GetTxSettings(t);
        EXPECT_EQ(t.beams, 3);
        EXPECT_EQ(t.direction, 12.5f);
        EXPECT_EQ(t.opening, 40.0f);
        EXPECT_EQ(s->GetSetupData().tx_beam_number, 3);
    }
}
