// The TVG, options and developer components: gain compensation, updates from the system state and
// when they announce.

#include "Components.h"

#include "facade/api/VeduruCommon.h"
#include "facade/api/GUIProtege.h"
#include "model/SystemState.h"
#include "services/SettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelk_gui_facade;
using test_components::Developer;
using test_components::Options;
using test_components::TVG;

namespace {

// A component whose baseline and settings are set as a case gives them.
void Prepare(TVG& tvg, double pivot, double gain, double spreading, double absorption)
{
    tvg.Baseline().pivot = pivot;
    tvg.Settings().gain = gain;
    tvg.Settings().spreading = spreading;
    tvg.Settings().absorption = absorption;
}

}  // namespace

// SetTVG compensates a change of spreading or absorption so that the level at the pivot range
// stays as it was. The gain is round(base gain - log10(pivot) * spreading change - absorption
// change * 2 * pivot / 1000). For pivot 15 and spreading 40 to 30 that is round(-15 + 1.176 * 10)
// = round(-3.24) = -3. Going back to 40 gives exactly -15, because each step is measured from the
// first baseline. Measured from the previous, rounded step, the errors would add up.
TEST(TVGVeduru, SpreadingAndAbsorptionKeepTheGainAtThePivot)
{
    // One SetTVG call and the whole-number gain it must apply.
    struct Step {
        double spreading, absorption, gain;
    };
    struct Case {
        const char* name;
        double pivot, gain, spreading, absorption;
        std::vector<Step> steps;  // each measured from the first baseline
    } cases[] = {
        {"spreading down and back", 15, -15, 40, 0, {{30, 0, -3}, {40, 0, -15}}},
        // -15 - log10(15) * 0 - (100 - 0) * 0.03 = -18
        {"absorption up", 15, -15, 40, 0, {{40, 100, -18}}},
        // round(10 - 2 * 5 - 10 * 0.2) = -2; round(10 - 2 * 2.5) = 5
        {"pivot 100", 100, 10, 20, 0, {{25, 10, -2}, {22.5, 0, 5}}},
        {"half rounds away from zero", 10, 0, 0, 0, {{0.5, 0, -1}, {-0.5, 0, 1}}},
    };
    for (const Case& c : cases) {
        IVeduruSignals emitter;
        TVG tvg(&emitter);
        // Settings are filled before the first SetTVG, since that call takes its baseline from
        // them.
        Prepare(tvg, c.pivot, c.gain, c.spreading, c.absorption);
        for (const Step& s : c.steps)
            tvg.SetTVG(true, false, s.spreading, s.absorption);
        // This stops the case when an apply is missing or doubled, because the loop below indexes
        // applied by step and would read past its end.
        ASSERT_EQ(tvg.applied.size(), c.steps.size()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Exact comparison of doubles holds here because the gain is already rounded to a
            // whole number. In the half case the raw values are -0.5 and 0.5, and they must give
            // -1 and 1, where rounding to even would give 0 for both.
            EXPECT_EQ(tvg.applied[i].gain, c.steps[i].gain) << c.name << ", step " << i;
            EXPECT_EQ(tvg.applied[i].spreading, c.steps[i].spreading) << c.name;
            // The two flags are passed through as SetTVG got them. They differ, so swapped
            // arguments would show.
            EXPECT_TRUE(tvg.applied[i].display);
            EXPECT_FALSE(tvg.applied[i].data);
        }
    }
}

TEST(TVGVeduru, TheFirstChangeTakesItsBaselineFromTheCurrentSettings)
{
    IVeduruSignals emitter;
    TVG tvg(&emitter);
    tvg.Baseline().pivot = 15;
    // Nothing from the state yet: the baseline is all zero.
    tvg.SetTVG(false, true, 10, 0);
    // With a zero baseline the entire spreading of 10 counts as the change: -1.176 * 10 = -11.76,
    // which rounds to -12.
    EXPECT_EQ(tvg.applied.back().gain, std::round(-std::log10(15.0) * 10));

    // SetGain before any SetTVG: the first SetTVG replaces what SetGain stored.
    TVG fresh(&emitter);
    Prepare(fresh, 15, -15, 40, 0);
    // SetGain applies its value at once with the current spreading of 40, but the settings still
    // hold -15. That is why the SetTVG that follows starts from -15 and not from 5.
    fresh.SetGain(5);
    EXPECT_EQ(fresh.applied.back().gain, 5.0);
    EXPECT_EQ(fresh.applied.back().spreading, 40.0);
    fresh.SetTVG(true, true, 40, 0);
    EXPECT_EQ(fresh.applied.back().gain, -15.0);
    // Once initialised, SetGain moves the baseline.
    fresh.SetGain(5);
    // Spreading and absorption equal the baseline, so both correction terms are zero and the
    // applied gain is the baseline gain itself. It now shows the 5 that SetGain stored.
    fresh.SetTVG(true, true, 40, 0);
    EXPECT_EQ(fresh.applied.back().gain, 5.0);
}

// The component takes the pivot when it is built. A later change of the setting reaches new
// components, while one that already exists keeps its value.
TEST(TVGVeduru, ThePivotIsReadOnceFromTheSettings)
{
    {
        SettingsPtr gui = OpenGuiSettings();
        gui->setValue("tvg_pivot", 100.0);
    }
    IVeduruSignals emitter;
    TVG tvg(&emitter);
    {
        SettingsPtr gui = OpenGuiSettings();
        // A pivot of 1 would make log10 zero and leave the gain at 0, so the -2 expected below can
        // come only from the earlier 100.
        gui->setValue("tvg_pivot", 1.0);
    }
    tvg.SetTVG(true, true, 1, 0);  // gain 0 - log10(100) * 1
    EXPECT_EQ(tvg.applied.back().gain, -2.0);
    // With the key gone the next component falls back to 15. Removing it also keeps the 100 or 1
    // from reaching later tests that read the pivot.
    OpenGuiSettings()->remove("tvg_pivot");
    TVG byDefault(&emitter);
    EXPECT_EQ(byDefault.Baseline().pivot, 15.0);
}

TEST(TVGVeduru, UpdatesFromTheSystemStateAnnounceOnce)
{
    IVeduruSignals emitter;
    TVG tvg(&emitter);
    QSignalSpy spy(&emitter, &IVeduruSignals::TVGChanged);
    SystemState state;
    state.SetUnitSystem(0);
    state.SetTvgDisplay(true);
    state.SetTvgData(false);
    // The float values in this test are exact in binary, so they still compare equal after
    // widening to double.
    state.SetTvgSpreading(30.0f);
    state.SetTvgAbsorption(12.5f);
    state.SetTvgGain(-6.0f);
    tvg.UpdateFromSystemState(state);
    // The second update carries the same values and must stay silent. Without that comparison
    // every state message would make listeners redraw.
    tvg.UpdateFromSystemState(state);
    ASSERT_EQ(spy.count(), 1);
    const TVGSettings s = tvg.GetTVGSettings();
    EXPECT_TRUE(s.metric);
    EXPECT_TRUE(s.display);
    EXPECT_FALSE(s.data);
    EXPECT_EQ(s.spreading, 30.0);
    EXPECT_EQ(s.absorption, 12.5);
    EXPECT_EQ(s.gain, -6.0);
    // The unit system alone is enough for an announcement, even with every gain value unchanged.
    // Here 0 reads as metric and 1 does not.
    state.SetUnitSystem(1);
    tvg.UpdateFromSystemState(state);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(tvg.GetTVGSettings().metric);
}

TEST(OptionsVeduru, UpdatesFromTheSystemStateAnnounceOnce)
{
    IVeduruSignals emitter;
    Options options(&emitter);
    EXPECT_EQ(options.GetOptions().colorMap, "rust2");
    // Before a sonar's state arrives the units are metric, as the state's unit system 0.
    EXPECT_TRUE(options.GetOptions().metric);
    // These defaults are compared with a fresh SystemState and not with literals, so the two sets
    // of defaults cannot drift apart unnoticed.
    EXPECT_EQ(options.GetOptions().displayTextSize, SystemState().GetDisplayTextSize());
    EXPECT_EQ(options.GetOptions().bottomPointSize, SystemState().GetBottomPointSize());
    EXPECT_TRUE(TVG(&emitter).GetTVGSettings().metric);
    QSignalSpy spy(&emitter, &IVeduruSignals::OptionsChanged);
    SystemState state;
    state.SetColourMap("jet");
    state.SetBottomPointSize(4);
    state.SetGamma(1.5);
    options.UpdateFromSystemState(state);
    options.UpdateFromSystemState(state);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(options.GetOptions().colorMap, "jet");
    EXPECT_EQ(options.GetOptions().bottomPointSize, 4);
    EXPECT_EQ(options.GetOptions().gamma, 1.5);
    // One colour of the five is a change.
    BathyPointsColor colors = state.GetBathyPointsColor();
    colors.md = 0xFF123456u;
    state.SetBathyPointsColor(colors);
    options.UpdateFromSystemState(state);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(options.GetOptions().bathyPointColors.md, 0xFF123456u);
}

// Each component uses its mask to decide whether a change word concerns it. The false columns
// matter as much as the true ones: a mask that is too wide would cause needless updates, one that
// is too narrow would miss a change. Some bits belong to two parts, such as the unit system for
// TVG and options.
TEST(ChangeMasks, EachPartTestsItsOwnBits)
{
    // The bits the state managers announce (Engine/StateManager, Engine/SonarStateManager).
    struct Case {
        const char* change;
        uint64_t bit;
        bool tvg, options, txState;
    } stateCases[] = {
        {"TVG", 0x800000, true, false, false},
        {"unit system", 0x400000000, true, true, false},
        {"bottom point size", 0x200, false, true, false},
        {"colour map", 0x2, false, true, false},
        {"image quality", 0x40, false, true, false},
        {"display text size", 0x20000, false, true, false},
        {"trigger edge", 0x200000000000, false, true, false},
        {"requested frequency", 0x400000000000, false, true, true},
        {"ping mode", 0x100000000000000, false, false, true},
        {"maximum ping rate", 0x4000000000, false, false, true},
        {"pitch stabilisation", 0x40000000000000, false, false, true},
        {"display beam", 0x4000000000000, false, false, true},
        {"brightness", 0x1, false, false, false},
        {"playing", 0x4, false, false, false},
    };
    for (const Case& c : stateCases) {
        EXPECT_EQ(TVGVeduru::IsTVGChange(c.bit), c.tvg) << c.change;
        EXPECT_EQ(OptionsVeduru::IsOptionsChange(c.bit), c.options) << c.change;
        EXPECT_EQ(TXVeduru::IsSystemStateChange(c.bit), c.txState) << c.change;
    }
    // Setup changes are a separate word with its own bit meanings. 0x400000000000 is the requested
    // frequency in a system state but the timing source in a setup, so the two kinds of mask must
    // not be exchanged.
    struct SetupCase {
        const char* change;
        uint64_t bit;
        // The pulse entry 0x8F000 sets five bits at once, and the gap in it, 0x10000, is the
        // automatic bandwidth tested on its own.
        bool tx, timing;
    } setupCases[] = {
        {"transmit pulse", 0x8F000, true, false},    {"automatic bandwidth", 0x10000, true, false},
        {"module beams", 0x2000000000000, true, false}, {"aperture", 0x80000000000000, true, false},
        {"MSB", 0x1000000000000000, true, false},    {"timing source", 0x400000000000, false, true},
        {"ping rate", 0x1, false, false},            {"gain", 0x80, false, false},
    };
    for (const SetupCase& c : setupCases) {
        EXPECT_EQ(TXVeduru::IsSetupChange(c.bit), c.tx) << c.change;
        EXPECT_EQ(IsSetupTimingChange(c.bit), c.timing) << c.change;
    }
    // A full update carries every bit.
    EXPECT_TRUE(TVGVeduru::IsTVGChange(~uint64_t(0)));
    EXPECT_TRUE(TXVeduru::IsSetupChange(~uint64_t(0)));
}

TEST(DeveloperVeduru, TheSameProviderIsNoChange)
{
    IVeduruSignals emitter;
    Developer developer(&emitter);
    QSignalSpy spy(&emitter, &IVeduruSignals::DeveloperChanged);
    developer.UpdateDeveloperSettings({false, "pos", 0xC0A83564u});
    ASSERT_EQ(spy.count(), 1);
    // Only the flag differs here, and the name and address decide whether there is a change. The
    // whole record is then left alone, including the flag.
    developer.UpdateDeveloperSettings({true, "pos", 0xC0A83564u});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(developer.GetDeveloperSettings().flag) << "the old flag stays";
    // A new address makes the record a change, and the new flag is taken over together with it.
    developer.UpdateDeveloperSettings({true, "pos", 0xC0A83565u});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(developer.GetDeveloperSettings().flag);
}

TEST(DeveloperVeduru, ProviderSettingsRoundTrip)
{
    DeveloperVeduru::WriteDeveloperSettings({true, "vessel", 0x0A000001u});
    const DeveloperSettings read = DeveloperVeduru::ReadDeveloperSettings();
    EXPECT_EQ(read.providerName, "vessel");
    EXPECT_EQ(read.providerAddress, 0x0A000001u);
    // The flag was written as true but reads back false, so it does not survive storage. Name and
    // address do.
    EXPECT_FALSE(read.flag);
}

TEST(VeduruCommonBase, WithoutAProtegeTheIdIsZero)
{
    // A null protege is allowed: the id falls back to 0, which is outside the ids the registry
    // issues from 1 on.
    VeduruCommonBase none(nullptr);
    EXPECT_EQ(none.GetProtegeId(), 0);
    EXPECT_EQ(none.CreatePardoExportVeduru(), nullptr);
    auto protege = std::make_shared<GUIProtege>();
    protege->id = 7;
    VeduruCommonBase common(protege);
    EXPECT_EQ(common.GetProtegeId(), 7);
    EXPECT_EQ(common.GetProtege(), protege);
}
