/*
 * Checks the model's settings records, the sonar type and sector rules, and the packets that carry
 * records between nodes. The record tests start from a default object, change it through its
 * setters and read it back, so they pin default values, change reporting and the independence of
 * copies. The type tests follow the route from type, subtype and flag to a kind, and from the kind
 * to beam counts, packet codes and sector limits. The packet tests wrap a shared record, clone the
 * packet through its base interface and check that type and hint survive while the data becomes a
 * separate object.
 */
#include "model/NodePackets.h"
#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "model/SonarTypeInfo.h"
#include "model/SystemState.h"
#include "model/TxPulseSettings.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SystemStateRecord, Defaults)
{
    const SystemState s;
    EXPECT_EQ(s.GetBrightness(), 10.0f);
    EXPECT_EQ(s.GetContrast(), 1.0f);
    EXPECT_TRUE(s.GetTvgData());
    EXPECT_EQ(s.GetTvgSpreading(), 40.0f);
    EXPECT_EQ(s.GetTvgAbsorption(), 80.0f);
    EXPECT_EQ(s.GetTvgGain(), 20.0f);
    EXPECT_EQ(s.GetImageQuality(), 1);
    EXPECT_EQ(s.GetShowGridMode(), 0);
    EXPECT_EQ(s.GetBottomPointSize(), 2);
    EXPECT_EQ(s.GetDisplayTextSize(), 10);
    EXPECT_EQ(s.GetTotalRange(), -1.0);
    EXPECT_EQ(s.GetAdaptTxRange(), -1.0);
    EXPECT_EQ(s.GetSideScanLength(), 30.0);
    EXPECT_EQ(s.GetSideScanFps(), 15.0);
    EXPECT_EQ(s.GetSideScanSplitDirectionMultiplier(), 1.0);
    EXPECT_EQ(s.GetMsbDisplayedData(), 1);
    EXPECT_TRUE(s.GetTxDisplayAll());
    EXPECT_EQ(s.GetWedgeDisplayPreference(), 1);
    EXPECT_EQ(s.GetPingMode(), 0);
    EXPECT_EQ(s.GetStreamingMode(), 0);
    EXPECT_EQ(s.GetMaxPingRate(), -1.0f);
    EXPECT_EQ(s.GetRequestedFrequency(), 400.0);
    EXPECT_EQ(s.GetDualGate(), 2);
    EXPECT_EQ(s.GetDualTilt(), -37.5);
    EXPECT_TRUE(s.GetDisplayOption());
    EXPECT_TRUE(s.GetAuxDisplayOption());
    EXPECT_EQ(s.GetResolutionPreset(), 5);
    EXPECT_TRUE(s.GetColourMap().empty());

    // The nested parameter groups have defaults of their own, so a new record is usable before any
    // settings are loaded into it.
    EXPECT_EQ(s.GetLeakageDetectionParameters().kernel_size, 3);
    EXPECT_EQ(s.GetLeakageDetectionParameters().heat_thresh, 50.0);
    EXPECT_EQ(s.GetCommandServiceParams().command_port, 9201);
    EXPECT_EQ(s.GetCommandServiceParams().image_port, 9202);
    EXPECT_EQ(s.GetSLSParameters().memorized_frames, 11);
    EXPECT_EQ(s.GetSLSParameters().step_size, 0.47);
    EXPECT_EQ(s.GetMotionParameters().background.num_frames, 100);
    EXPECT_EQ(s.GetMotionParameters().background.updateback, 0.01);
    EXPECT_EQ(s.GetMotionParameters().extra_value, -1.0);
    EXPECT_FALSE(s.GetMotionParameters().sub_wedge.enabled);
    EXPECT_EQ(s.GetBathyPointsColor().good, 0xFF00FF00u);
    EXPECT_EQ(s.GetBathyPointsColor().md, 0xFF55FFFFu);
    const S7kSettings k = s.GetS7kSettings();
    EXPECT_EQ(k.port, 7000);
    EXPECT_TRUE(k.auto_start && k.limit_7042 && k.real_time_export && k.md_enable_upper && k.md_enable_lower);
    EXPECT_FALSE(k.force_push);
    const int32_t words[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};  // demands 0, saturation states 1
    // Compares raw memory, so the ten values must stay contiguous 32-bit integers in this order.
    // Widening the element type or inserting a member between them breaks this check even if each
    // value is still right.
    EXPECT_EQ(std::memcmp(k.values, words, sizeof words), 0);
    EXPECT_EQ(s.GetMultidetectControls().constants[8], 320.0);
    EXPECT_EQ(s.GetAutoAdaptiveGates().avg_duration, 0);
    EXPECT_EQ(s.GetPitchSubWedge().left, 0.0);
}

TEST(SystemStateRecord, CopyIsDeep)
{
    SystemState a;
    a.SetColourMap("Jet");
    S7kSettings k;
    k.forced_s7k_records = {7000, 7004};
    a.SetS7kSettings(k);
    // The getter hands out a reference into the record, so this write changes the record itself
    // without any setter or change report.
    a.GetMultidetectControls().sensitivity = 0.3;

    SystemState b = a;
    b.SetColourMap("Grey");
    // k was already handed to a. Growing it here also proves that the setter stored its own list,
    // since a must still hold two entries at the end.
    k.forced_s7k_records.push_back(7027);
    b.SetS7kSettings(k);
    b.GetMultidetectControls().sensitivity = 0.9;

    EXPECT_EQ(a.GetColourMap(), "Jet");
    EXPECT_EQ(a.GetS7kSettings().forced_s7k_records.size(), 2u);
    EXPECT_EQ(a.GetMultidetectControls().sensitivity, 0.3);
    EXPECT_EQ(b.GetS7kSettings().forced_s7k_records.size(), 3u);
}

TEST(SystemStateRecord, S7kSettingsChangeOnlyWhenDifferent)
{
    SystemState s;
    S7kSettings k = s.GetS7kSettings();
    // The setter returns whether anything changed. Writing back what was just read must give
    // false, or callers would see a change where there is none.
    EXPECT_FALSE(s.SetS7kSettings(k));
    k.forced_s7k_records = {7000, 7004};
    EXPECT_TRUE(s.SetS7kSettings(k));
    EXPECT_FALSE(s.SetS7kSettings(k));
    // The same two numbers in another order count as a change, because the list is compared
    // element by element and not as a set.
    k.forced_s7k_records = {7004, 7000};
    EXPECT_TRUE(s.SetS7kSettings(k));
    // Index 9 is the last of the ten values, so a comparison that stopped short of the end would
    // be caught here.
    k.values[9] = 2;
    EXPECT_TRUE(s.SetS7kSettings(k));
    k.md_enable_lower = false;
    EXPECT_TRUE(s.SetS7kSettings(k));
    EXPECT_FALSE(s.GetS7kSettings().md_enable_lower);
}

TEST(SystemStateRecord, MultidetectSensitivityFromControl)
{
    SystemState s;
    // With the default constants a control position of 32 maps to a sensitivity of 0.5. The direct
    // setter below takes the sensitivity itself and does no scaling.
    s.SetMultidetectSensitivityFromControl(32);
    EXPECT_DOUBLE_EQ(s.GetMultidetectControls().sensitivity, 0.5);
    s.SetMultidetectSensitivity(0.25);
    EXPECT_EQ(s.GetMultidetectControls().sensitivity, 0.25);

    // A zero scale constant (from a bad settings file) leaves the sensitivity as it was.
    MultidetectControls c;
    c.constants[0] = 0;
    c.sensitivity = 0.7;
    // Replaces the whole group, so the 0.25 set above is gone and 0.7 is the value that must
    // survive the next call.
    s.SetMultidetectControls(c);
    s.SetMultidetectSensitivityFromControl(32);
    EXPECT_EQ(s.GetMultidetectControls().sensitivity, 0.7);
}

TEST(SystemStateRecord, SubWedgeAndMotionComparisons)
{
    SubWedgeParams w;
    // Degrees are counted with 90 as the zero direction, while the stored angle is in radians. So
    // 90 is stored as 0, and 120 as 30 degrees, about 0.5236 rad.
    w.SetStartDeg(90);
    EXPECT_EQ(w.start_angle, 0.0f);
    EXPECT_EQ(w.GetStartDeg(), 90.0f);
    w.SetEndDeg(120);
    EXPECT_NEAR(w.end_angle, 30 * 0.017453292f, 1e-7);
    // The tolerance covers single-precision rounding on the way to radians and back.
    EXPECT_NEAR(w.GetEndDeg(), 120.0f, 1e-4);

    SubWedgeParams z;
    z.enabled = true;
    // IsZero looks past the enabled switch, so a wedge that is switched on but has no extent still
    // counts as zero. One nonzero range is enough to end that.
    EXPECT_TRUE(z.IsZero());
    z.range_end = 1;
    EXPECT_FALSE(z.IsZero());
    EXPECT_NE(z, SubWedgeParams());

    MotionParameters a, b;
    // The choice of background algorithm is left out of the comparison, so two records that differ
    // only there are equal. The sub-wedge's enabled switch does count, as shown further down.
    b.background_algorithm = 1;
    EXPECT_EQ(a, b);
    b.background.priorback = 0.5;
    EXPECT_NE(a, b);
    // Resetting b before each change keeps the checks to one differing member at a time.
    b = a;
    b.sub_wedge.enabled = true;
    EXPECT_NE(a, b);
    b = a;
    b.extra_value = 0;
    EXPECT_NE(a, b);
}

TEST(TxPulse, ComparisonsAndHeadPairs)
{
    // The members in order are frequency, bandwidth, amplitude, sweep time, matched filter,
    // frequency separation and requested frequency. The braces below depend on that order.
    TxPulseSettings a{400, 80, 15, 300, true, 0, 400};
    TxPulseSettings b = a;
    EXPECT_TRUE(a.NearlyEqual(b));
    // The offsets add up: 400.09 is still nearly equal to 400, while 400.11 is not, so the
    // frequency tolerance lies between 0.09 and 0.11.
    b.frequency += 0.09;
    EXPECT_TRUE(a.NearlyEqual(b));
    b.frequency += 0.02;
    EXPECT_TRUE(a.Differs(b));

    // One table of single-member changes that each make the records differ.
    const std::vector<void (*)(TxPulseSettings&)> changes = {
        [](TxPulseSettings& t) { t.bandwidth = 81; },     [](TxPulseSettings& t) { t.amplitude = 14; },
        [](TxPulseSettings& t) { t.sweep_time = 301; },   [](TxPulseSettings& t) { t.matched_filter = false; },
        [](TxPulseSettings& t) { t.requested_frequency = 380; },
        [](TxPulseSettings& t) { t.frequency_separation = 5; },
    };
    // Each change starts from a fresh copy of a, so no difference hides behind an earlier one. The
    // two checks swap the operands to cover both directions.
    for (auto change : changes) {
        TxPulseSettings c = a;
        change(c);
        EXPECT_TRUE(a.Differs(c));
        EXPECT_FALSE(c.NearlyEqual(a));
    }

    // The heads are centred on the requested frequency of 400, not on the frequency member, which
    // is 0 here. A separation of -1 gives the same result as one equal to the bandwidth: 400 -
    // 80/2 = 360 and 400 + 80/2 = 440. The upper head gets the bandwidth with its sign reversed.
    TxPulseSettings pair{0, 80, 15, 300, false, -1, 400};
    EXPECT_EQ(pair.LowerHeadSettings().frequency, 360.0);
    EXPECT_EQ(pair.LowerHeadSettings().bandwidth, 80.0);
    EXPECT_EQ(pair.UpperHeadSettings().frequency, 440.0);
    EXPECT_EQ(pair.UpperHeadSettings().bandwidth, -80.0);
    // A positive separation is used as given, half to each side: 400 - 15 = 385 and 400 + 15 =
    // 415.
    pair.frequency_separation = 30;
    EXPECT_EQ(pair.LowerHeadSettings().frequency, 385.0);
    EXPECT_EQ(pair.UpperHeadSettings().frequency, 415.0);

    TxPulseSettings x{1, -60, 10, 200, true, 5, 410};
    TxPulseSettings y{2, 50, 12, 400, false, 6, 420};
    // The combined frequency is the requested 410 of x; the frequency members 1 and 2 do not show
    // up. The bandwidth becomes 50 although -60 is larger in size, so it is not picked by absolute
    // value.
    const TxPulseSettings c = TxPulseSettings::Combine(x, y);
    EXPECT_EQ(c.frequency, 410.0);
    EXPECT_EQ(c.bandwidth, 50.0);
    EXPECT_EQ(c.sweep_time, 400.0);
    EXPECT_EQ(c.amplitude, 10);
    EXPECT_TRUE(c.matched_filter);

    EXPECT_TRUE(x.IsValid());
    EXPECT_FALSE(TxPulseSettings().IsValid());
    // Frequency, bandwidth and amplitude do not make a record valid by themselves when the sweep
    // time is 0.
    EXPECT_FALSE((TxPulseSettings{400, 80, 15, 0, false, 0, 400}).IsValid());
}

TEST(SonarTypeInfoTest, KindsBeamsAndCodes)
{
    // The flag turns type 1 into kind 20 and halves its beams from 512 to 256.
    SonarTypeInfo reduced(1, -1, true);
    EXPECT_EQ(reduced.GetKind(), 20);
    EXPECT_TRUE(reduced.GetFlag());
    EXPECT_EQ(reduced.GetNumberOfBeams(), 256);
    EXPECT_EQ(SonarTypeInfo(1, -1, false).GetKind(), 1);
    EXPECT_EQ(SonarTypeInfo(1, -1, false).GetNumberOfBeams(), 512);
    EXPECT_FALSE(SonarTypeInfo(2, -1, true).GetFlag());  // flag only for types 1 and 6

    SonarTypeInfo wide(6, 6, false);
    EXPECT_EQ(wide.GetKind(), 8);
    EXPECT_EQ(wide.GetNumberOfBeams(), 1024);
    EXPECT_EQ(wide.GetDataWidthCode(), 2);
    EXPECT_EQ(SonarTypeInfo(4, 6, false).GetKind(), 9);
    EXPECT_EQ(SonarTypeInfo(11, 6, false).GetKind(), 7);  // subtype 6 only maps types 1 to 10

    SonarTypeInfo fromKind;
    fromKind.SetFromKind(8);
    EXPECT_EQ(fromKind.GetType(), 6);
    EXPECT_EQ(fromKind.GetSubtype(), 6);
    fromKind.SetFromKind(3);
    // Kind 3 leaves the type at 0, although the table below shows type 4 leading to kind 3. The
    // kind must therefore be kept and not worked out again from the type. The object is reused, so
    // this also shows that the earlier type 6 is overwritten.
    EXPECT_EQ(fromKind.GetType(), 0);
    EXPECT_EQ(fromKind.GetKind(), 3);
    EXPECT_EQ(fromKind.GetNumberOfBeams(), 512);
    EXPECT_TRUE(fromKind.UsesTiltedSector());
    EXPECT_EQ(fromKind.GetDataWidthCode(), 0);
    fromKind.SetFromKind(20);
    EXPECT_TRUE(fromKind.GetFlag());
    fromKind.SetFromKind(7);
    EXPECT_EQ(fromKind.GetType(), 11);
    EXPECT_TRUE(fromKind.IsType7());
    EXPECT_EQ(fromKind.GetDataWidthCode(), 3);

    // Kind table of the data types (no subtype) and the packet type codes of the kinds.
    const int kinds[12] = {0, 1, 2, 4, 3, 4, 1, 2, 5, 5, 6, 7};
    // The index is the type. Several types share a kind, for example 3 and 5 both give 4, so a
    // kind does not tell which type it came from.
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(SonarTypeInfo(static_cast<uint8_t>(t), -1, false).GetKind(), kinds[t]) << t;
    // Each row holds a kind, its code for true and its code for false. Kind 20 shares the codes of
    // kind 1, and kinds without a code give 0.
    const int codes[][3] = {{1, 6, 1}, {2, 7, 2}, {3, 4, 4}, {4, 5, 5}, {5, 9, 8}, {6, 10, 10}, {7, 11, 11},
                            {20, 6, 1}, {12, 0, 0}, {0, 0, 0}};
    for (const auto& c : codes) {
        SonarTypeInfo k;
        k.SetFromKind(c[0]);
        EXPECT_EQ(k.GetPacketTypeCode(true), c[1]) << c[0];
        EXPECT_EQ(k.GetPacketTypeCode(false), c[2]) << c[0];
    }
    EXPECT_EQ(SonarTypeInfo(12, -1, false).GetNumberOfBeams(), 0);
    SonarTypeInfo k9;
    k9.SetFromKind(9);
    EXPECT_EQ(k9.GetPacketTypeCode(false), 4);
    EXPECT_EQ(wide.GetPacketTypeCode(false), 6);

    // The flag is not compared.
    EXPECT_EQ(SonarTypeInfo(1, -1, true).GetType(), SonarTypeInfo(1, -1, false).GetType());
    SonarTypeInfo f1, f2;
    f1.SetFromKind(1);
    f2.SetFromKind(1);
    EXPECT_TRUE(f1 == f2);
    EXPECT_FALSE(SonarTypeInfo(1, -1, true) == SonarTypeInfo(1, -1, false));  // kinds 20 and 1 differ
}

TEST(SonarTypeInfoTest, SectorClamps)
{
    auto kind = [](int k) {
        SonarTypeInfo t;
        t.SetFromKind(k);
        return t;
    };
    // Tilted-sector kinds.
    for (int k : {3, 4, 6, 7, 9}) {
        SectorLimits l(false, true, kind(k), 10, 0);
        // The numbers fit a rule that half the sector plus the size of the tilt stays within 80:
        // at a tilt of -20 that leaves 2 * (80 - 20) = 120. ClampTilt applies it the other way
        // round, so a sector of 120 leaves 80 - 60 = 20 to either side.
        EXPECT_EQ(l.ClampViewingSector(150, -20), 120.0) << k;
        EXPECT_EQ(l.ClampViewingSector(100, -20), 100.0) << k;
        // A tilt that leaves no sector still leaves the narrowest one (a head with no sector images nothing).
        EXPECT_EQ(l.ClampViewingSector(150, 85), 1.0) << k;
        EXPECT_EQ(l.ClampViewingSector(150, -180), 1.0) << k;
        EXPECT_EQ(l.ClampTilt(-50, 120), -20.0) << k;
        EXPECT_EQ(l.ClampTilt(50, 120), 20.0) << k;
        EXPECT_EQ(l.ClampTilt(5, 120), 5.0) << k;
    }
    // Reduced variant (flag): fixed sector by roll compensation.
    EXPECT_EQ(SectorLimits(false, true, kind(20), 10, 0).ClampViewingSector(20, 0), 110.0);
    // The request plays no part for this kind: 20 was raised to 110 above, and 200 is lowered to
    // 130 here.
    EXPECT_EQ(SectorLimits(false, false, kind(20), 10, 0).ClampViewingSector(200, 0), 130.0);
    // Plain kinds.
    for (int k : {1, 2, 5, 8}) {
        EXPECT_EQ(SectorLimits(false, false, kind(k), 10, 0).ClampViewingSector(200, 0), 200.0) << k;
        EXPECT_EQ(SectorLimits(false, false, kind(k), 10, 0).ClampViewingSector(400, 0), 360.0) << k;
        EXPECT_EQ(SectorLimits(false, true, kind(k), 10, 0).ClampViewingSector(200, 0), 160.0) << k;
        EXPECT_EQ(SectorLimits(true, true, kind(k), 10, 20).ClampViewingSector(200, 0), 200.0) << k;
        EXPECT_EQ(SectorLimits(true, true, kind(k), 10, 20).ClampViewingSector(320, 0), 300.0) << k;
        // Plain kinds pass the tilt through, where the tilted-sector kinds cut the same -50 to
        // -20.
        EXPECT_EQ(SectorLimits(false, true, kind(k), 10, 0).ClampTilt(-50, 120), -50.0) << k;
    }
    EXPECT_EQ(SectorLimits(true, true, kind(1), 10, 20).GetMaxSector(), 300.0);
    // The result fits 180 - 2 * 15 = 150, just as 160 above fits 180 - 2 * 10. With the first
    // argument false, the last argument of 20 does not reduce it further.
    EXPECT_EQ(SectorLimits(false, true, kind(1), 15, 20).GetMaxSector(), 150.0);
}

TEST(StatePackets, SetupPacketCloneCopiesTheSetup)
{
    auto setup = std::make_shared<SonarSetup>();
    SonarSetupData& d = setup->GetSetupData();
    d.version = 12;
    d.start_scan = 3;
    d.stop_scan = 30;
    SetSonarId(d, "#50131-2");
    // d refers to the record inside setup, so a temporary copy is passed to keep the source apart
    // from the record being replaced.
    setup->SetSetupData(SonarSetupData(d));
    setup->SetOldStartScan(0);
    setup->SetOldStopScan(0);

    SonarSetupPacket packet(setup, SonarSetupPacket::kAllChanged);
    auto clone = std::static_pointer_cast<SonarSetupPacket>(packet.Clone());
    EXPECT_EQ(clone->GetType(), SonarSetupType);
    EXPECT_EQ(clone->GetHint(), ~uint64_t(0));
    auto* copy = dynamic_cast<SonarSetup*>(clone->GetData().get());
    ASSERT_NE(copy, nullptr);
    // The clone must be another object with the same bytes. Checking only the bytes would also
    // pass for a shared pointer to the same setup.
    EXPECT_NE(copy, setup.get());
    EXPECT_EQ(typeid(copy->GetVersionObject()), typeid(SonarSetup_V012));
    EXPECT_EQ(std::memcmp(&copy->GetSetupData(), &setup->GetSetupData(), sizeof(SonarSetupData)), 0);
    // Old scans of 0 stay at what the new wrapper takes from the record.
    EXPECT_EQ(copy->GetOldStartScan(), 3.0);
    EXPECT_EQ(copy->GetOldStopScan(), 30.0);

    setup->SetOldStartScan(5);
    setup->SetOldStopScan(50);
    SonarSetupPacket second(setup, 0x18);
    auto clone2 = std::static_pointer_cast<SonarSetupPacket>(second.Clone());
    EXPECT_EQ(clone2->GetHint(), 0x18u);
    EXPECT_EQ(clone2->GetData()->GetOldStartScan(), 5.0);
    // The value set as the old stop scan is read back as the old stop range, so both names reach
    // the same number.
    EXPECT_EQ(clone2->GetData()->GetOldStopRange(), 50.0);

    clone2->GetData()->SetPingRate(11);
    EXPECT_NE(setup->GetPingRate(), 11.0f);
}

TEST(StatePackets, StateAndStatusPacketClones)
{
    auto state = std::make_shared<SystemState>();
    state->SetColourMap("Jet");
    S7kSettings k;
    k.forced_s7k_records = {7000};
    state->SetS7kSettings(k);
    SystemStatePacket packet(state, 0x400000);
    // Clone returns a base pointer and this cast is unchecked, so the type is confirmed on the
    // next line.
    auto clone = std::static_pointer_cast<SystemStatePacket>(packet.Clone());
    EXPECT_EQ(clone->GetType(), SystemStateType);
    EXPECT_EQ(clone->GetHint(), 0x400000u);
    // Stops the test if the data is shared, since the writes below would then land in the
    // original.
    ASSERT_NE(clone->GetData(), state);
    EXPECT_EQ(clone->GetData()->GetColourMap(), "Jet");
    EXPECT_EQ(clone->GetData()->GetS7kSettings(), state->GetS7kSettings());
    clone->GetData()->SetColourMap("Grey");
    clone->GetData()->SetTvgGain(3);
    EXPECT_EQ(state->GetColourMap(), "Jet");
    EXPECT_EQ(state->GetTvgGain(), 20.0f);

    auto status = std::make_shared<SonarStatus>();
    status->codes[SonarStatus::NavigationData] = 1;
    status->codes[SonarStatus::NavigationConfigStatus] = 9;
    status->SetValue32(SonarStatus::StatusNodeValue, 0xDEADBEEF);
    SonarStatusPacket sp(status, SonarStatus::kNavigationDataBit | SonarStatus::kNavigationConfigStatusBit);
    auto sc = std::static_pointer_cast<SonarStatusPacket>(sp.Clone());
    EXPECT_EQ(sc->GetType(), SonarStatusType);
    EXPECT_EQ(sc->GetHint(), 0x90u);
    EXPECT_EQ(std::memcmp(sc->GetData()->codes, status->codes, sizeof status->codes), 0);
    EXPECT_EQ(sc->GetData()->GetValue32(SonarStatus::StatusNodeValue), 0xDEADBEEFu);
    sc->GetData()->codes[1] = 4;
    EXPECT_EQ(status->codes[1], 0);
    SonarStatusPacket all(status, SonarStatusPacket::kAllChanged);
    EXPECT_EQ(std::static_pointer_cast<SonarStatusPacket>(all.Clone())->GetHint(), ~uint64_t(0));

    EXPECT_EQ(SonarStatus().GetValue32(18), 0u);  // out of the record: neutral
}
