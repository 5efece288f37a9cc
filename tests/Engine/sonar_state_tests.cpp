// SonarStateManager, Resolution and the bandwidth/sweep-time table.
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "QtTestApp.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Checks which change masks the sonar state setters announce, how resolutions map to sample
// counts, and how bandwidth and sweep time are looked up, loaded and reloaded. Setter tests build
// a manager, connect a recorder that keeps the masks of the two signals, and compare them in
// order. The recorder's lambdas hold its address, so it must stay in place as long as the manager
// can emit. Table tests write INI files first, then read them through the provider or through a
// manager's load. The application folder override outlives a test's locals, so the test that sets
// it also resets it.
struct Seen {
    std::vector<uint64_t> setup, state;
    void Watch(StateManager& m) {
        QObject::connect(&m, &StateManager::SonarSetupChanged,
                         [this](std::shared_ptr<ISonarSetup>, uint64_t h) { setup.push_back(h); });
        QObject::connect(&m, &StateManager::SystemStateChanged,
                         [this](std::shared_ptr<SystemState>, uint64_t h) { state.push_back(h); });
    }
};

class SonarStateTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
};

}  // namespace

// ToSamples puts the smaller count first and FromSamples takes the larger one first, so Medium
// sends (64, 512) but is recognised from (512, 64).
TEST_F(SonarStateTest, ResolutionTablesAsGiven) {
    struct Case { int level; const char* text; int h, v; };
    for (Case c : {Case{0, "Highest", 256, 1024}, Case{1, "High", 128, 1024}, Case{2, "Medium", 64, 512},
                   Case{3, "Low", 64, 256}, Case{4, "Lowest", 32, 128}}) {
        const Resolution r = Resolution::FromIndex(c.level);
        EXPECT_EQ(r.ToString(), c.text);
        EXPECT_EQ(r.ToIndex(), c.level);
        EXPECT_EQ(r.ToSamples(), std::make_pair(c.h, c.v)) << c.text;
    }
    EXPECT_EQ(Resolution::FromSamples(512, 64), Resolution(Resolution::Medium));
    EXPECT_EQ(Resolution::FromSamples(128, 64), Resolution(Resolution::Lowest));
    // What "Lowest" sends is not what it is recognised from.
    EXPECT_EQ(Resolution::FromSamples(128, 32).ToIndex(), -1);
    // Index 7 lies outside 0 to 4 and becomes level 5, the same level a default-constructed
    // resolution has. It has no name but still yields the Highest counts, (256, 1024).
    const Resolution invalid = Resolution::FromIndex(7);
    EXPECT_EQ(invalid.GetLevel(), 5);
    EXPECT_TRUE(invalid.ToString().isEmpty());
    EXPECT_EQ(invalid.ToSamples(), std::make_pair(256, 1024));
    EXPECT_EQ(Resolution().GetLevel(), 5);
}

TEST_F(SonarStateTest, SettersAnnounceTheirBits) {
    using M = SonarStateManager;
    // The setup flag is needed beside the mask because the two signals use their bits
    // independently: 0x800 stands for sound velocity in a setup mask but for acoustic zoom in a
    // state mask.
    struct Case { const char* name; std::function<void(M&)> set; uint64_t hint; bool setup; };
    // Captured by reference in the Multidetect case, so the array has to live until the loop below
    // has run.
    const int32_t thresholds[5] = {1, 2, 3, 4, 5};
    // A setter that changes several fields sends their bits in one mask. SetMix with one value
    // sends 0x80000000 and with two adds 0x100000000, giving 0x180000000. SetTx sends 0x80000 +
    // 0x8000 + 0x4000 + 0x2000 + 0x1000 = 0x8F000, which includes the bits that SetBandwidth and
    // SetSweepTime send alone.
    const Case cases[] = {
        {"PingRate", [](M& m) { m.SetPingRate(5.f); }, 0x1, true},
        {"RangeStart", [](M& m) { m.SetRangeStart(2.f); }, 0x2, true},
        {"StartRange", [](M& m) { m.SetStartRange(2.0); }, 0x8, true},
        {"StopRange", [](M& m) { m.SetStopRange(50.0); }, 0x10, true},
        {"Direction", [](M& m) { m.SetDirection(5.0); }, 0x20, true},
        {"OpeningAngle", [](M& m) { m.SetOpeningAngle(90.0); }, 0x40, true},
        {"Gain", [](M& m) { m.SetGain(3); }, 0x80, true},
        {"Focus", [](M& m) { m.SetFocusDistance(3.f); }, 0x100, true},
        {"EndAngle", [](M& m) { m.SetEndAngle(3.f); }, 0x200, true},
        {"StartAngle", [](M& m) { m.SetStartAngle(3.f); }, 0x400, true},
        {"SoundVelocity", [](M& m) { m.SetSoundVelocity(1490.f); }, 0x800, true},
        {"Bandwidth", [](M& m) { m.SetBandwidth(30); }, 0x2000, true},
        {"SweepTime", [](M& m) { m.SetSweepTime(300); }, 0x4000, true},
        {"Tx", [](M& m) { m.SetTx(400, 60, 15, 200, true); }, 0x8F000, true},
        {"AutoBandwidth", [](M& m) { m.SetAutomaticBandwidth(true); }, 0x10000, true},
        {"TestPoint", [](M& m) { m.SetTestPoint(37); }, 0x40000, true},
        {"AutoFocus", [](M& m) { m.SetAutoFocus(true); }, 0x100000, true},
        {"Orientation", [](M& m) { m.SetOrientationAngle(10.f); }, 0x400000, true},
        {"Flip", [](M& m) { m.SetFlipImage(true); }, 0x800000, true},
        {"StartDepth", [](M& m) { m.SetStartDepth(1.0); }, 0x8000000, true},
        {"StopDepth", [](M& m) { m.SetStopDepth(10.0); }, 0x10000000, true},
        {"Operation", [](M& m) { m.SetOperation(2); }, 0x20000000, true},
        {"Resolution", [](M& m) { m.SetResolution(512, 64); }, 0x40000000, true},
        {"Mix1", [](M& m) { m.SetMix(1); }, 0x80000000, true},
        {"Mix2", [](M& m) { m.SetMix(1, 2); }, 0x180000000, true},
        {"Vga", [](M& m) { m.SetVga(1.0, 2.0); }, 0x600000000, true},
        {"AutoGate", [](M& m) { m.SetAutoGatePreset(1); }, 0x800000000, true},
        {"StatThreshold", [](M& m) { m.SetStatThreshold(1, 2, 3); }, 0x7000000000, true},
        {"Resample", [](M& m) { m.SetResample(1); }, 0x8000000000, true},
        {"Roll", [](M& m) { m.SetRollCompensation(1); }, 0x10000000000, true},
        {"TriggerMode", [](M& m) { m.SetTriggerMode(1); }, 0x40000000000, true},
        {"GateMode", [](M& m) { m.SetGateMode(1); }, 0x80000000000, true},
        {"AutoGain", [](M& m) { m.SetAutoGain(1); }, 0x100000000000, true},
        {"Timing", [](M& m) { m.SetTimingSource(1, "ntp"); }, 0x400000000000, true},
        {"SideScanMode", [](M& m) { m.SetSideScanMode(1); }, 0x800000000000, true},
        {"TxSettings", [](M& m) { m.SetTxSettings(TxSettings{8, 0.f, 60.f}); }, 0x2000000000000, true},
        {"Split", [](M& m) { m.SetSideScanSplit(1.f, 2.f); }, 0x10000000000000, true},
        {"TpRange", [](M& m) { m.SetTpRange(3.0); }, 0x40000000000000, true},
        {"Aperture", [](M& m) { m.SetTxAperture(1, 2); }, 0x80000000000000, true},
        {"Tilt", [](M& m) { m.SetGateTilt(1.f); }, 0x100000000000000, true},
        {"Multidetect", [&](M& m) { m.SetMultidetectThresholds(thresholds); }, 0x200000000000000, true},
        {"GuiGate", [](M& m) { m.SetGuiGateMode(1); }, 0x400000000000000, true},
        {"Geometry", [](M& m) { m.SetResampleGeometry(2); }, 0x800000000000000, true},
        {"Msb", [](M& m) { m.SetMsbSettings(MsbSettings()); }, 0x1000000000000000, true},
        {"AcousticZoom", [](M& m) { m.SetAcousticZoom(true); }, 0x800, false},
        {"AutoSos", [](M& m) { m.SetForceShowAutoSos(true); }, 0x4000, false},
        {"Following", [](M& m) { m.SetFollowingBottom(true); }, 0x100000, false},
        {"MaxPingRate", [](M& m) { m.SetMaxPingRate(20.f); }, 0x4000000000, false},
        {"TriggerEdge", [](M& m) { m.SetTriggerEdge(1); }, 0x200000000000, false},
        {"Requested", [](M& m) { m.SetRequestedFrequency(700.0); }, 0x400000000000, false},
        {"AdaptiveGates", [](M& m) { m.SetAutoAdaptiveGatesEnabled(true); }, 0x1000000000000, false},
        {"AllAngles", [](M& m) { m.SetVexaDisplayAllAngles(false); }, 0x2000000000000, false},
        {"Pitch", [](M& m) { m.SetPitchStabilization(true); }, 0x40000000000000, false},
        {"PingMode", [](M& m) { m.SetPingMode(1); }, 0x100000000000000, false},
        {"CommandService", [](M& m) { m.SetCommandServiceParams(CommandServiceParams()); }, 0x200000000000000, false},
        {"Sensitivity", [](M& m) { m.SetMultidetectSensitivity(0.5); }, 0x2000000000000000, false},
    };
    for (const Case& c : cases) {
        SonarStateManager m("P-1_2#7");
        Seen seen;
        seen.Watch(m);
        c.set(m);
        // One signal must fire exactly once and the other stay silent, so a setter that reports to
        // both or to the wrong one fails.
        const auto& mine = c.setup ? seen.setup : seen.state;
        const auto& other = c.setup ? seen.state : seen.setup;
        ASSERT_EQ(mine.size(), 1u) << c.name;  // SetTx: one announcement, not five
        EXPECT_EQ(mine[0], c.hint) << c.name;
        EXPECT_TRUE(other.empty()) << c.name;
    }

    SonarStateManager m("P-1_2");
    Seen seen;
    seen.Watch(m);
    // The second argument is a bandwidth centred on the first: 400 with 60 gives 400 - 30 = 370
    // and 400 + 30 = 430 as the band limits.
    m.SetTx(400, 60, 15, 200, true);
    const TxPulseSettings tx = m.GetTxSettings();
    EXPECT_EQ(tx.frequency, 400.0);
    EXPECT_EQ(tx.amplitude, 15);
    EXPECT_TRUE(tx.matched_filter);
    EXPECT_EQ(m.GetLowerFrequency(), 370);
    EXPECT_EQ(m.GetUpperFrequency(), 430);
    m.SetResolution(512, 64);
    EXPECT_EQ(m.GetResolution(), Resolution(Resolution::Medium));
    // Silent setters.
    seen.setup.clear();
    seen.state.clear();
    m.SetAutoPingRate(true);
    m.SetPrimaryOfPair(true);
    m.SetDspVersion("dsp-version-text-longer-than-nineteen");
    m.SetFirmwareVersion("fw 1.2");
    m.SetFrequencySeparation(20.0);
    m.SetMsbCachedAutoBandwidth(true);
    m.SetResolutionPreset(Resolution(Resolution::Low));
    EXPECT_TRUE(seen.setup.empty());
    EXPECT_TRUE(seen.state.empty());
    // The stored text is cut to 19 characters, so a longer version does not compare equal to what
    // was passed in.
    EXPECT_EQ(m.GetDspVersion().size(), 19);
    EXPECT_EQ(m.GetResolutionPreset(), Resolution(Resolution::Low));
    EXPECT_EQ(m.GetFirmwareVersion(), "fw 1.2");
    EXPECT_EQ(m.objectName(), "SonarStateManager");
    EXPECT_EQ(QString::fromStdString(GetSonarId(m.GetSonarSetup()->GetSetupData())), "P-1_2");
}

TEST_F(SonarStateTest, TransmitterDisplayBeamAndAngle) {
    SonarStateManager m("s");
    // 64 beams over an opening of 90 degrees centred on zero: angles from -45 to 45 are inside,
    // and beams run from 0 to 63.
    m.SetTxSettings(TxSettings{64, 0.f, 90.f});
    Seen seen;
    seen.Watch(m);
    struct Case { double angle; double stored; int beam; };
    // An angle outside the sector is not clamped to its edge: 60 exceeds 45, so 0 is stored and
    // the beam becomes 32. The stored angle was already 0 from the case before, yet both masks are
    // announced again.
    for (Case c : {Case{45, 45, 63}, Case{-45, -45, 0}, Case{0, 0, 32}, Case{60, 0, 32}}) {
        seen.state.clear();
        m.SetVexaDisplayAngle(c.angle);
        EXPECT_EQ(m.GetVexaDisplayAngle(), c.stored) << c.angle;
        EXPECT_EQ(m.GetVexaDisplayBeam(), c.beam) << c.angle;
        EXPECT_EQ(seen.state, (std::vector<uint64_t>{0x8000000000000, 0x4000000000000})) << c.angle;
    }
    // The edge angle makes the next change visible: it selects the last beam, so with 33 beams the
    // result drops from 63 to 32.
    m.SetVexaDisplayAngle(45);
    m.SetTxBeamNumber(33);  // the beam follows the transmitter
    EXPECT_EQ(m.GetVexaDisplayBeam(), 32);
    m.SetTxOpeningAngle(0.f);
    EXPECT_EQ(m.GetVexaDisplayBeam(), 0);
}

TEST_F(SonarStateTest, BandwidthTableFromFileAndFallBack) {
    BandwidthSweeptimeProvider fallBack;
    fallBack.UseFallBackValues();
    struct Case { double f, r, bw, st; };
    // Range 2000 and frequency 1200 give the same pair as an empty table does further down:
    // bandwidth 0 and sweep time 500. Range 10 also has sweep time 500, so among these cases only
    // the zero bandwidth sets such an answer apart.
    for (Case c : {Case{400, 5, 60, 200}, Case{400, 10, 30, 500}, Case{400, 2000, 0, 500}, Case{1200, 5, 0, 500}})
        EXPECT_EQ(fallBack.Lookup(c.f, c.r), std::make_pair(c.bw, c.st)) << c.f << " " << c.r;

    QTemporaryDir dir;
    const QString path = dir.filePath("SurveyType.ini");
    {
        SettingsPtr s = OpenIniFile(path);
        s->beginWriteArray("freq2rangebwst");
        // The written table gives 300 the ranges 25 and 50 with bandwidths 10 and 11, and 800 the
        // ranges 50 and 100 with bandwidths 20 and 21. Sweep times are 100 and 200 for both.
        const double freqs[2] = {300, 800};
        for (int i = 0; i < 2; ++i) {
            s->setArrayIndex(i);
            s->setValue("frequency", freqs[i]);
            s->beginWriteArray("range2bwst");
            for (int j = 0; j < 2; ++j) {
                s->setArrayIndex(j);
                s->setValue("range", 25.0 * (j + 1) * (i + 1));
                s->setValue("bandwidth", 10.0 * (i + 1) + j);
                s->setValue("sweeptime", 100.0 * (j + 1));
            }
            // Closing the inner array records its size and returns to the outer one; without this
            // the next setArrayIndex would move the inner index instead of the frequency.
            s->endArray();
        }
        s->endArray();
    }
    BandwidthSweeptimeProvider table;
    table.ReadTable(*OpenIniFile(path));
    ASSERT_EQ(table.GetTable().size(), 2u);
    // The lookup takes a frequency above the requested one, then a range of it above the requested
    // range. For (400, 30) that is 800 with range 50, hence 20 and 100.
    EXPECT_EQ(table.Lookup(400, 30), std::make_pair(20.0, 100.0));  // 300 is not above 400
    // Ranges 25 and 50 both fall short of 60, so the search moves on to 800 and takes its range
    // 100 instead of reporting no match.
    EXPECT_EQ(table.Lookup(200, 60), std::make_pair(21.0, 200.0));  // 300's ranges end at 50
    EXPECT_EQ(table.Lookup(200, 20), std::make_pair(10.0, 100.0));
    BandwidthSweeptimeProvider empty;
    empty.ReadTable(*OpenIniFile(dir.filePath("empty.ini")));
    EXPECT_TRUE(empty.GetTable().empty());
    EXPECT_EQ(empty.Lookup(1, 1), std::make_pair(0.0, 500.0));
}

// Sizes of a damaged table are checked before anything is read: a huge, negative or non-numeric
// size reads as empty (logged), one beyond the entries present reads those entries.
TEST_F(SonarStateTest, BandwidthTableSizesAreBounded) {
    QTemporaryDir dir;
    const QByteArray entry = "1\\frequency=500\n1\\range2bwst\\1\\range=40\n1\\range2bwst\\1\\bandwidth=25\n"
                             "1\\range2bwst\\1\\sweeptime=300\n";
    // Sizes from 0 to 256 are accepted, so 200 passes the limit and is then reduced to the one
    // entry present, with a warning. The text 0x10 is refused because hexadecimal does not count
    // as a number here.
    const struct {
        const char* what;
        QByteArray frequencies, ranges;
        // Expected number of frequencies, and of ranges under the first one. A bad inner size
        // empties only that range list: the frequency itself stays, with 0 ranges.
        size_t entries, ranged;
        const char* warning;
    } cases[] = {
        {"valid", "1", "1", 1, 1, ""},
        {"huge", "2000000000", "1", 0, 0, "\"freq2rangebwst/size\" = \"2000000000\" is not a number from 0 to 256"},
        {"huge inner", "1", "2000000000", 1, 0, "\"freq2rangebwst/1/range2bwst/size\" = \"2000000000\""},
        {"negative", "-3", "1", 0, 0, "\"freq2rangebwst/size\" = \"-3\""},
        {"negative inner", "1", "-1", 1, 0, "\"freq2rangebwst/1/range2bwst/size\" = \"-1\""},
        {"no number", "lots", "1", 0, 0, "\"freq2rangebwst/size\" = \"lots\""},
        {"no number inner", "1", "0x10", 1, 0, "\"freq2rangebwst/1/range2bwst/size\" = \"0x10\""},
        {"beyond the entries", "200", "90", 1, 1, "\"freq2rangebwst/size\" = 200, but the file holds entries up to 1 only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString("%1.ini").arg(c.what));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[freq2rangebwst]\n" + entry + "1\\range2bwst\\size=" + c.ranges + "\nsize=" + c.frequencies + "\n");
        file.close();
        LogCapture log("Settings");
        BandwidthSweeptimeProvider table;
        table.ReadTable(*OpenIniFile(path));
        ASSERT_EQ(table.GetTable().size(), c.entries);
        if (c.entries) {
            EXPECT_EQ(table.GetTable()[0].ranges.size(), c.ranged);
        }
        // A case that names a warning needs it exactly once; the others require that no captured
        // line mentions a size.
        if (*c.warning)
            EXPECT_EQ(log.Count(c.warning), 1u);
        else
            EXPECT_EQ(log.Count("size"), 0u);
    }
}

TEST_F(SonarStateTest, SurveyTypeTableFromTheConfigurationFolder) {
    QTemporaryDir app;
    OverrideApplicationFolder(app.path());
    try {
        OpenSurveyTypeTable();
        ADD_FAILURE() << "no error without the file";
    } catch (const std::runtime_error& e) {
        // The manager's load logs the same words as its warning when the table is absent, so a
        // change of this text affects that test as well.
        EXPECT_STREQ(e.what(), "SurveyType.ini file does not exist");
    }
    ASSERT_TRUE(QDir(app.path()).mkpath("config"));
    {
        SettingsPtr s = OpenIniFile(app.filePath("config/SurveyType.ini"));
        s->beginWriteArray("freq2rangebwst");
        s->setArrayIndex(0);
        s->setValue("frequency", 500.0);
        s->beginWriteArray("range2bwst");
        s->setArrayIndex(0);
        s->setValue("range", 40.0);
        s->setValue("bandwidth", 25.0);
        s->setValue("sweeptime", 300.0);
        s->endArray();
        s->endArray();
    }
    const std::unique_ptr<BandwidthSweeptimeProvider> table = OpenSurveyTypeTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetTable().size(), 1u);
    EXPECT_EQ(table->Lookup(400, 30), std::make_pair(25.0, 300.0));

    // The head state reads its table through it.
    SonarInfo head("10.0.0.6");
    head.SetValue(SonarInfo::PartNumber, "P-2");
    head.SetValue(SonarInfo::Serial, "10");
    SonarStateManager m(head.GetSonarId());
    m.LoadSonarSettings(head);
    EXPECT_EQ(m.LookupBandwidthAndSweepTime(400, 30), std::make_pair(25.0, 300.0));
    // Left in place, the override would reach later tests, such as the next one, which needs a
    // config folder without the table.
    OverrideApplicationFolder(QString());
}

TEST_F(SonarStateTest, MissingSurveyTypeTableIsAWarningAndSettingsAreStillSaved) {
    LogCapture log("BandwidthSweeptimeProvider");
    ASSERT_FALSE(QFile::exists(GetConfigFolder() + "SurveyType.ini"));
    SonarInfo head("10.0.0.5");
    head.SetValue(SonarInfo::PartNumber, "P-1");
    head.SetValue(SonarInfo::Serial, "9");
    SonarStateManager m(head.GetSonarId());
    m.SaveSonarSettings(head.GetSonarId());  // not loaded yet: nothing written
    // Saving depends on the initialised flag, so a manager that was never loaded cannot put its
    // defaults over saved settings. With false as the second argument, a head that has none gives
    // an empty result.
    EXPECT_FALSE(OpenSonarSettings(head.GetSonarId(), false));
    // The load handles the missing table itself: it logs the error, switches to the fall-back
    // values and still completes, which sets the flag that saving needs.
    m.LoadSonarSettings(head);
    EXPECT_TRUE(log.Has("SurveyType.ini file does not exist"));
    EXPECT_TRUE(log.Has("Using fall-back values."));
    EXPECT_EQ(m.LookupBandwidthAndSweepTime(400, 5), std::make_pair(60.0, 200.0));
    EXPECT_EQ(m.GetSonarSetup()->GetSetupData().roll_margin, 10.0);
    EXPECT_TRUE(m.IsInitialized());
    m.SetGain(33);
    m.SaveSonarSettings(head.GetSonarId());
    EXPECT_TRUE(OpenSonarSettings(head.GetSonarId(), false));
    // The second manager shares only the id with the first, so a gain of 33 has to come from the
    // saved settings.
    SonarStateManager again(head.GetSonarId());
    again.LoadSonarSettings(head);
    EXPECT_EQ(again.GetGain(), 33);
}

// The head pair looks the table up on its own thread while the head's thread may load a new one.
TEST_F(SonarStateTest, TheBandwidthTableIsReadWhileAnotherThreadReloadsIt) {
    LogCapture log("BandwidthSweeptimeProvider");
    SonarInfo head("10.0.0.7");
    head.SetValue(SonarInfo::PartNumber, "P-3");
    head.SetValue(SonarInfo::Serial, "11");
    SonarStateManager m(head.GetSonarId());
    m.LoadSonarSettings(head);
    std::atomic<bool> done{false};
    std::atomic<int> lookups{0};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        // The second condition forces at least one lookup even if all reloads finish before this
        // thread gets going; otherwise zero wrong answers could simply mean zero lookups.
        while (!done || lookups == 0) {
            // Each reload ends with the same fall-back table, so (60, 200) is right at every
            // moment. Another pair, such as (0, 500) from an empty table, would reveal one that is
            // half replaced.
            if (m.LookupBandwidthAndSweepTime(400, 5) != std::make_pair(60.0, 200.0))
                ++wrong;
            ++lookups;
        }
    });
    for (int i = 0; i < 40; ++i)
        m.LoadSonarSettings(head);
    // The flag ends the reader's loop and join waits for it, so the counters are final when
    // compared and the manager is not destroyed during a lookup.
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0) << "of " << lookups;
}
