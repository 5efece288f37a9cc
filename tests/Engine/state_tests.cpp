// State managers: stores, change masks, brackets and snapshots.
#include "Engine/PlaybackStateManager.h"
#include "Engine/StateManager.h"
#include "QtTestApp.h"
#include "model/SonarSetup.h"
#include "services/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks how the state managers handle a change: setters store a value and announce its bit,
// brackets gather changes into one announcement, and listeners receive copies. The display state
// and the sonar setup are separate records, each with its own signal and mask. The recorder keeps
// the announced pointer beside the mask, so what was sent earlier can be compared with later
// changes. Persistence depends on the order load, change, save, because saving writes nothing
// before the manager is initialised. The playback manager differs in starting without a setup and
// receiving one from outside.
struct Announcements {
    std::vector<std::pair<std::shared_ptr<SystemState>, uint64_t>> states;
    std::vector<std::pair<std::shared_ptr<ISonarSetup>, uint64_t>> setups;
    void Watch(StateManager& m) {
        QObject::connect(&m, &StateManager::SystemStateChanged,
                         [this](std::shared_ptr<SystemState> s, uint64_t h) { states.emplace_back(s, h); });
        QObject::connect(&m, &StateManager::SonarSetupChanged,
                         [this](std::shared_ptr<ISonarSetup> s, uint64_t h) { setups.emplace_back(s, h); });
    }
};

// A manager with a setup of its own, as the derived managers give it.
class TestManager : public StateManager {
public:
    // Without this the held setup could be null, as it is in a new PlaybackStateManager, and
    // SetRollCompensation would have no record to write to.
    TestManager() { _SetSonarSetup(std::make_shared<SonarSetup>()); }
};

class StateManagerTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApp(); }
};

}  // namespace

// A bit can stand for a group of settings: EnableSLS and SetSLSParameters both send 0x10,
// SetGraphicsPreferences and SetImageQuality both send 0x40, and the two leakage detection setters
// share 0x80000000. A listener cannot tell from such a mask which setter was called.
TEST_F(StateManagerTest, EverySetterStoresItsValueAndAnnouncesItsBit) {
    struct Case {
        const char* name;
        std::function<void(StateManager&)> set;
        uint64_t hint;
        // Reads the value back through the const getters. The NotifyUnstoredChange case returns
        // true without looking, since the manager offers no stored value to compare.
        std::function<bool(const StateManager&)> stored;
    };
    const Case cases[] = {
        {"BrightnessContrast", [](StateManager& m) { m.SetBrightnessContrast(3.f, 4.f); }, 0x1,
         [](const StateManager& m) { return m.GetBrightness() == 3.f && m.GetContrast() == 4.f; }},
        {"ColorMap", [](StateManager& m) { m.SetColorMap("Jet"); }, 0x2,
         [](const StateManager& m) { return m.GetColorMap() == "Jet"; }},
        {"Playing", [](StateManager& m) { m.SetPlaying(true); }, 0x4, [](const StateManager& m) { return m.IsPlaying(); }},
        {"Motion", [](StateManager& m) { MotionParameters p; p.enable_md = true; m.SetMotionDetectionParameters(p); }, 0x8,
         [](const StateManager& m) { return m.GetMotionDetectionParameters().enable_md; }},
        {"EnableSLS", [](StateManager& m) { m.EnableSLS(true); }, 0x10, [](const StateManager& m) { return m.IsSLSEnabled(); }},
        {"SLSParameters", [](StateManager& m) { SLSParameters p; p.memorized_frames = 3; m.SetSLSParameters(p); }, 0x10,
         [](const StateManager& m) { return m.GetSLSParameters().memorized_frames == 3; }},
        {"Median", [](StateManager& m) { m.SetMedianFilterMaskSize(5); }, 0x20,
         [](const StateManager& m) { return m.GetMedianFilterMaskSize() == 5; }},
        {"Graphics", [](StateManager& m) { GraphicsParameters g; g.opengl = true; m.SetGraphicsPreferences(g); }, 0x40,
         [](const StateManager& m) { return m.GetGraphicsPreferences().opengl; }},
        {"ImageQuality", [](StateManager& m) { m.SetImageQuality(3); }, 0x40,
         [](const StateManager& m) { return m.GetImageQuality() == 3; }},
        {"Grid", [](StateManager& m) { m.SetShowGridMode(2); }, 0x100, [](const StateManager& m) { return m.GetShowGridMode() == 2; }},
        {"PointSize", [](StateManager& m) { m.SetBottomPointSize(7); }, 0x200,
         [](const StateManager& m) { return m.GetBottomPointSize() == 7; }},
        {"Zoom", [](StateManager& m) { m.SetGraphicalZoom(true); }, 0x400, [](const StateManager& m) { return m.GetGraphicalZoom(); }},
        {"Noise", [](StateManager& m) { m.SetNoiseThreshold(0.5); }, 0x1000,
         [](const StateManager& m) { return m.GetNoiseThreshold() == 0.5; }},
        {"Machine", [](StateManager& m) { m.SetMachineState(4); }, 0x2000, [](const StateManager& m) { return m.GetMachineState() == 4; }},
        {"WCStreaming", [](StateManager& m) { m.SetWaterColumnStreaming(true); }, 0x8000,
         [](const StateManager& m) { return m.GetWaterColumnStreaming(); }},
        {"Wedge", [](StateManager& m) { m.SetWedgeDisplayPreference(0); }, 0x10000,
         [](const StateManager& m) { return m.GetWedgeDisplayPreference() == 0; }},
        {"TextSize", [](StateManager& m) { m.SetDisplayTextSize(14); }, 0x20000,
         [](const StateManager& m) { return m.GetDisplayTextSize() == 14; }},
        {"TotalRange", [](StateManager& m) { m.SetTotalRange(80.0); }, 0x80000,
         [](const StateManager& m) { return m.GetTotalRange() == 80.0; }},
        {"Gamma", [](StateManager& m) { m.SetGammaCorrection(2.2); }, 0x200000,
         [](const StateManager& m) { return m.GetGammaCorrection() == 2.2; }},
        {"Compensation", [](StateManager& m) { m.SetCompensationSwitch(true); }, 0x400000,
         [](const StateManager& m) { return m.GetCompensationSwitch(); }},
        {"TVG", [](StateManager& m) { m.SetTVG(true, false, 1.f, 2.f, 3.f); }, 0x800000,
         [](const StateManager& m) {
             // The switches were given different values, true and false, and the three numbers
             // differ too, so an argument stored in the wrong field would show. All five travel
             // under one bit.
             return m.GetTVGDisplay() && !m.GetTVGData() && m.GetTVGAbsorption() == 1.f && m.GetTVGSpreading() == 2.f &&
                    m.GetTVGGain() == 3.f;
         }},
        {"Orientation", [](StateManager& m) { m.SetOrientationOverride(true); }, 0x1000000,
         [](const StateManager& m) { return m.GetOrientationOverride(); }},
        {"SSStreaming", [](StateManager& m) { m.SetSideScanStreaming(true); }, 0x2000000,
         [](const StateManager& m) { return m.GetSideScanStreaming(); }},
        {"SSLength", [](StateManager& m) { m.SetSideScanLength(12.0); }, 0x4000000,
         [](const StateManager& m) { return m.GetSideScanLength() == 12.0; }},
        {"SNStreaming", [](StateManager& m) { m.SetSnippetStreaming(true); }, 0x10000000,
         [](const StateManager& m) { return m.GetSnippetStreaming(); }},
        {"S7k", [](StateManager& m) { S7kSettings s; s.port = 7123; m.SetS7kSettings(s); }, 0x20000000,
         [](const StateManager& m) { return m.GetS7kSettings().port == 7123; }},
        {"Leakage", [](StateManager& m) { m.EnableLeakageDetection(true); }, 0x80000000,
         [](const StateManager& m) { return m.IsLeakageDetectionEnabled(); }},
        {"LeakagePars", [](StateManager& m) { LeakageDetectionParameters p; p.kernel_size = 9; m.SetLeakageDetectionPars(p); },
         0x80000000, [](const StateManager& m) { return m.GetLeakageDetectionPars().kernel_size == 9; }},
        {"Serial", [](StateManager& m) { LeakageSerialMessengerParameters p; p.baud_rate = 9600; m.SetSerialMessengerSettings(p); },
         0x100000000, [](const StateManager& m) { return m.GetSerialMessengerSettings().baud_rate == 9600; }},
        {"Ethernet", [](StateManager& m) { LeakageEthernetMessengerParameters p; p.port = 77; m.SetEthernetMessengerSettings(p); },
         0x200000000, [](const StateManager& m) { return m.GetEthernetMessengerSettings().port == 77; }},
        {"Units", [](StateManager& m) { m.SetUnitSystem(1); }, 0x400000000, [](const StateManager& m) { return m.GetUnitSystem() == 1; }},
        {"Colors", [](StateManager& m) { BathyPointsColor c; c.good = 1; m.SetBathyPointColors(c); }, 0x800000000,
         [](const StateManager& m) { return m.GetBathyColors().good == 1u; }},
        {"Preset", [](StateManager& m) { m.SetBathyPresetColors(2); }, 0x1000000000,
         [](const StateManager& m) { return m.GetBathyPresetColors() == 2; }},
        {"DisplayWC", [](StateManager& m) { m.SetDisplayWaterColumn(true); }, 0x2000000000,
         [](const StateManager& m) { return m.GetDisplayWaterColumn(); }},
        {"Unstored", [](StateManager& m) { m.NotifyUnstoredChange(5); }, 0x8000000000, [](const StateManager&) { return true; }},
        {"DisplayOption", [](StateManager& m) { m.SetDisplayOption(false); }, 0x10000000000,
         [](const StateManager& m) { return !m.GetDisplayOption(); }},
        {"DisplaySS", [](StateManager& m) { m.SetDisplaySideScan(true); }, 0x80000000000,
         [](const StateManager& m) { return m.GetDisplaySideScan(); }},
        {"Streaming", [](StateManager& m) { m.SetStreamingMode(2); }, 0x100000000000,
         [](const StateManager& m) { return m.GetStreamingMode() == 2; }},
        {"Aux", [](StateManager& m) { m.SetAuxDisplayOption(false); }, 0x20000000000000,
         [](const StateManager& m) { return !m.GetAuxDisplayOption(); }},
        {"TemporalMedian", [](StateManager& m) { m.SetTemporalMedian(true); }, 0x400000000000000,
         [](const StateManager& m) { return m.GetTemporalMedian(); }},
        {"Msb", [](StateManager& m) { m.SetMsbDisplayedData(2); }, 0x4000000000000000,
         [](const StateManager& m) { return m.GetMsbDisplayedData() == 2; }},
    };
    for (const Case& c : cases) {
        TestManager m;
        Announcements a;
        a.Watch(m);
        c.set(m);
        ASSERT_EQ(a.states.size(), 1u) << c.name;
        EXPECT_EQ(a.states[0].second, c.hint) << c.name;
        EXPECT_TRUE(a.setups.empty()) << c.name;
        EXPECT_TRUE(c.stored(m)) << c.name;
    }

    TestManager m;
    Announcements a;
    a.Watch(m);
    // Roll compensation lives in the sonar setup, so it goes out on the other signal. Its mask
    // 0x10000000000 equals the one SetDisplayOption sends for the state, so a mask has meaning
    // only together with its signal.
    m.SetRollCompensation(3);
    ASSERT_EQ(a.setups.size(), 1u);
    EXPECT_EQ(a.setups[0].second, 0x10000000000u);
    EXPECT_EQ(m.GetRollCompensation(), 3);
    // Both calls store their value without a signal, so listeners are not told of the change.
    m.SetTotalRangeSilently(9.0);
    m.SetPitchSubWedge(ZoomRecord{0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(m.GetTotalRange(), 9.0);
    EXPECT_EQ(m.GetPitchSubWedge().width, 0.3);
    EXPECT_TRUE(a.states.empty());
    // Unchanged 7k settings: nothing stored, nothing announced.
    m.SetS7kSettings(m.GetS7kSettings());
    EXPECT_TRUE(a.states.empty());
}

TEST_F(StateManagerTest, BracketsGatherChangesAndDirectSettersIgnoreThem) {
    TestManager m;
    Announcements a;
    a.Watch(m);
    // Until the bracket ends, the next three setters send nothing. Their bits 0x4, 0x200000 and
    // 0x400000000 are not combined either: the end sends one mask with all bits set, so a listener
    // has to take everything as changed.
    m.BeginSystemStateUpdate();
    m.SetPlaying(true);
    m.SetGammaCorrection(1.5);
    m.SetUnitSystem(1);
    m.EnableLeakageDetection(true);  // direct
    // The leakage switch bypasses the bracket, so its mask arrives ahead of the changes that were
    // made before it.
    ASSERT_EQ(a.states.size(), 1u);
    EXPECT_EQ(a.states[0].second, 0x80000000u);
    m.EndSystemStateUpdate();
    ASSERT_EQ(a.states.size(), 2u);
    EXPECT_EQ(a.states[1].second, ~uint64_t(0));
    EXPECT_EQ(a.states[1].first->GetGamma(), 1.5);
    m.EndSystemStateUpdate();  // no open bracket
    EXPECT_EQ(a.states.size(), 2u);

    // Closing a system state bracket does not initialise the manager, whereas EndSetupUpdate does,
    // even when no setup bracket was opened.
    EXPECT_FALSE(m.IsInitialized());
    m.EndSetupUpdate();  // no open bracket: no signal, but initialised
    EXPECT_TRUE(a.setups.empty());
    EXPECT_TRUE(m.IsInitialized());
    m.BeginSetupUpdate();
    m.SetRollCompensation(1);
    EXPECT_TRUE(a.setups.empty());
    m.EndSetupUpdate();
    ASSERT_EQ(a.setups.size(), 1u);
    EXPECT_EQ(a.setups[0].second, ~uint64_t(0));
}

TEST_F(StateManagerTest, AnnouncementsAreSnapshotsNotTheHeldRecords) {
    TestManager m;
    Announcements a;
    a.Watch(m);
    m.SetGammaCorrection(2.0);
    m.SetRollCompensation(4);
    ASSERT_EQ(a.states.size(), 1u);
    ASSERT_EQ(a.setups.size(), 1u);
    // Listeners get a copy, so they can keep it and read it later while the manager goes on
    // changing its own record.
    EXPECT_NE(a.states[0].first.get(), m.GetSystemState().get());
    EXPECT_NE(a.setups[0].first.get(), m.GetSonarSetup().get());
    TimingSource t{1, "ntp.example"};
    // Written straight into the held setup, not through a manager setter. The copy sent by the
    // next SetRollCompensation includes it, which shows that the timing source, read through its
    // own getter and not from the setup data, is copied too.
    m.GetSonarSetup()->SetTimingSource(t);
    m.SetGammaCorrection(3.0);
    m.SetRollCompensation(5);
    // What was announced before keeps the values of its moment.
    EXPECT_EQ(a.states[0].first->GetGamma(), 2.0);
    EXPECT_EQ(a.setups[0].first->GetSetupData().roll_compensation, 4);
    TimingSource seen;
    a.setups[1].first->GetTimingSource(seen);
    EXPECT_EQ(seen.server, "ntp.example");
}

TEST_F(StateManagerTest, LeakageSettingsAreReadAtConstructionAndStateSavedOnlyWhenInitialised) {
    {
        // The manager reads the leakage parameters in its constructor, so the entry must be stored
        // before one is built, and the block ends the settings object first. Absent keys fall back
        // to defaults: only kernel_size is written here, so heat_thresh comes out as 50.
        SettingsPtr s = OpenSettings("Leakage");
        s->beginGroup("detection");
        s->setValue("kernel_size", 7);
    }
    TestManager m;
    EXPECT_EQ(m.GetLeakageDetectionPars().kernel_size, 7);
    EXPECT_EQ(m.GetLeakageDetectionPars().heat_thresh, 50.0);

    m.SetGammaCorrection(1.75);
    m.SaveSystemState();  // never initialised: writes nothing
    // A second manager has to do the reading, since the first would return 1.75 from memory even
    // though nothing was written.
    TestManager before;
    before.LoadSystemState();
    EXPECT_NE(before.GetGammaCorrection(), 1.75);
    // Loading sets the initialised flag that the earlier save lacked. It also reads the gamma, so
    // 1.75 is set again before the next save.
    m.LoadSystemState();
    EXPECT_TRUE(m.IsInitialized());
    m.SetGammaCorrection(1.75);
    m.SaveSystemState();
    TestManager after;
    after.LoadSystemState();
    EXPECT_EQ(after.GetGammaCorrection(), 1.75);
}

TEST_F(StateManagerTest, FlipImageFollowsTheOrientationOverride) {
    TestManager m;
    // Written through the reference into the held setup, so no signal goes out. The effective
    // value is worked out when asked for: true with the override off, false once it is on, with no
    // new write to flip_image in between.
    m.GetSonarSetup()->GetSetupData().flip_image = true;
    EXPECT_TRUE(m.GetEffectiveFlipImage());
    m.SetOrientationOverride(true);
    EXPECT_FALSE(m.GetEffectiveFlipImage());
}

TEST_F(StateManagerTest, PlaybackManagerMirrorsThePlayer) {
    PlaybackStateManager m;
    // A new playback manager has speed 2.0, no repeat and a null setup, so callers have to check
    // the setup before using it.
    EXPECT_EQ(m.GetPlayBackSpeed(), 2.0);
    EXPECT_FALSE(m.GetRepeatPlay());
    EXPECT_FALSE(m.GetSonarSetup());
    Announcements a;
    a.Watch(m);
    int playback = 0;
    QObject::connect(&m, &PlaybackStateManager::PlaybackStateChanged, [&] { ++playback; });
    m.SetPlayBackSpeed(4.0);
    // Setting the same speed again still sends a signal: two speed calls and one repeat call make
    // 3. SetS7kSettings behaves differently and stays silent for unchanged settings.
    m.SetPlayBackSpeed(4.0);
    m.SetRepeatPlay(true);
    EXPECT_EQ(playback, 3);
    EXPECT_EQ(m.GetPlayBackSpeed(), 4.0);
    EXPECT_TRUE(m.GetRepeatPlay());

    auto setup = std::make_shared<SonarSetup>();
    setup->GetSetupData().gain = 42;
    // The bracket is opened to show that SetSonarSetup is not held back by it. The mask has all
    // bits set because the whole setup is replaced and any field may differ.
    m.BeginSetupUpdate();
    m.SetSonarSetup(setup);  // announced at once, bracket or not
    ASSERT_EQ(a.setups.size(), 1u);
    EXPECT_EQ(a.setups[0].second, ~uint64_t(0));
    EXPECT_EQ(a.setups[0].first->GetSetupData().gain, 42);
    // The manager keeps the very object it was given, not a copy, so later writes through the
    // caller's pointer change the manager's setup too.
    EXPECT_EQ(m.GetSonarSetup().get(), setup.get());
}
