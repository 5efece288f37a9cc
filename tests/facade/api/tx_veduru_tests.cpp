// The transmitter component: what it takes from a setup and a system state, when it announces,
// and the pulse it makes from its record.

#include "Components.h"

#include "Engine/SonarInfo.h"
#include "model/SonarSetup.h"
#include "protocol/SonarModels.h"
#include "services/SonarModelCatalogue.h"
#include "model/SystemState.h"
#include "services/SonarSettingsSets.h"

#include <gtest/gtest.h>

using namespace zelk_gui_facade;
using test_components::TX;

namespace {

// One component with a spy on its signal and a setup that lasts through the test, so each further
// update differs just by the fields changed in between. The emitter comes first because the
// component and the spy are built from its address.
struct TXFixture : ::testing::Test {
    IVeduruSignals emitter;
    TX tx{&emitter};
    QSignalSpy spy{&emitter, &IVeduruSignals::TXChanged};
    SonarSetup setup;
    SonarSetupData& D() { return setup.GetSetupData(); }
};

}  // namespace

// The record takes some values over unchanged and derives others: the band mode from bandwidth and
// sweep time, and the aperture code from the size, where 64 becomes 2.
TEST_F(TXFixture, SetupValuesArriveOnceAndTheSameSetupAgainIsSilent)
{
    D().bandwidth = 80;
    D().sweep_time = 200;
    D().toggle_matchfilter = true;
    D().pulse_amplitude = 12;
    D().aperture_size = 64;
    tx.UpdateFromSetup(setup);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(uint64_t(spy.at(0).at(0).value<TXHint>()), TXHint::AllChanged);
    const TXState s = tx.GetTXState();
    EXPECT_EQ(s.bandwidth, 80.0);
    EXPECT_EQ(s.sweepTime, 200.0);
    EXPECT_EQ(s.bandMode.GetType(), BandMode::FMShortRange);
    EXPECT_DOUBLE_EQ(s.bandMode.GetResolution(), 0.9375);
    EXPECT_TRUE(s.matchFilter);
    EXPECT_EQ(s.pulseAmplitude, 12);
    EXPECT_EQ(s.apertureCode, 2);
    EXPECT_EQ(s.bandAvailability, (std::map<int, bool>{{0, true}, {1, true}, {2, true}, {3, true}}));
    // The enabled rows are worked out from the band availability, so the two must change together.
    EXPECT_EQ(s.controlEnables, TXVeduru::ControlEnables(s.bandAvailability));

    tx.UpdateFromSetup(setup);
    EXPECT_EQ(spy.count(), 1);

    // A new sweep time alone changes the band mode too.
    D().sweep_time = 500;
    tx.UpdateFromSetup(setup);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(tx.GetTXState().bandMode.GetType(), BandMode::FMLongRange);
}

// With kind 7 all four bands become unavailable, which disables the rows that depend on them. Rows
// that do not, such as the ping rate, stay enabled.
TEST_F(TXFixture, ThePipelineTypeHasNoFMBands)
{
    D().sonar_kind = 7;
    tx.UpdateFromSetup(setup);
    const TXState s = tx.GetTXState();
    EXPECT_EQ(s.bandAvailability, (std::map<int, bool>{{0, false}, {1, false}, {2, false}, {3, false}}));
    EXPECT_FALSE(s.controlEnables.at(TXVeduru::AutoBandwidthRow));
    EXPECT_FALSE(s.controlEnables.at(TXVeduru::MatchFilterRow));
    EXPECT_TRUE(s.controlEnables.at(TXVeduru::PingRateRow));
}

// The setup holds just the pulse values of both bands, so the mode is found by comparing them with
// the presets. The result is 2 to 6 for a match, 0 when there is no second band and 1 for anything
// else.
TEST_F(TXFixture, MsbModeOfTheSetup)
{
    // Every named mode reads back as itself; no second band is off; one field off is custom.
    for (int mode = 2; mode <= 6; ++mode) {
        setup.SetMsbSettings(GetMsbPreset(mode));
        tx.UpdateFromSetup(setup);
        EXPECT_EQ(tx.GetTXState().msbMode, mode);
    }
    MsbSettings off = GetMsbPreset(3);
    // A second sweep time of zero means there is no second band, and this is decided before the
    // presets are compared; otherwise it would read as custom, 1.
    off.set2.sweep_time = 0.0f;
    setup.SetMsbSettings(off);
    tx.UpdateFromSetup(setup);
    EXPECT_EQ(tx.GetTXState().msbMode, 0);

    struct Field {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, so each row can carry its
        // own change.
        void (*change)(MsbSettings&);
    } fields[] = {
        {"first frequency", [](MsbSettings& m) { m.set1.frequency += 1; }},
        {"first bandwidth", [](MsbSettings& m) { m.set1.bandwidth += 1; }},
        {"first amplitude", [](MsbSettings& m) { m.set1.pulse_amplitude += 1; }},
        {"first sweep time", [](MsbSettings& m) { m.set1.sweep_time += 1; }},
        {"second frequency", [](MsbSettings& m) { m.set2.frequency += 1; }},
        {"second bandwidth", [](MsbSettings& m) { m.set2.bandwidth += 1; }},
        {"second amplitude", [](MsbSettings& m) { m.set2.pulse_amplitude += 1; }},
        {"second sweep time", [](MsbSettings& m) { m.set2.sweep_time += 1; }},
    };
    for (const Field& f : fields) {
        // A new copy of the preset for each row keeps the changes from adding up. Each field is
        // therefore tested alone, and a comparison that forgot one would return 5.
        MsbSettings m = GetMsbPreset(5);
        f.change(m);
        setup.SetMsbSettings(m);
        tx.UpdateFromSetup(setup);
        EXPECT_EQ(tx.GetTXState().msbMode, 1) << f.name;
    }
}

// The beam number and direction are recorded in any case, but vexaActive also needs the module to
// be present and the beam to be steered.
TEST_F(TXFixture, TheModuleIsActiveOnlyWhenPresentAndSteering)
{
    setup.SetTxSettings(TxSettings{5, 0.0f, 0.0f});
    tx.UpdateFromSetup(setup);
    EXPECT_EQ(tx.GetTXState().vexaBeamNumber, 5);
    EXPECT_FALSE(tx.GetTXState().vexaActive) << "no module fitted";

    // Presence is set directly in the record here, and the setup updates that follow must leave it
    // as it is.
    tx.State().vexaPresent = true;
    // A single beam at direction 0 is the unsteered state, so a fitted module still counts as
    // inactive. Moving the direction to 10 with the same single beam is enough to activate it.
    setup.SetTxSettings(TxSettings{1, 0.0f, 0.0f});
    tx.UpdateFromSetup(setup);
    EXPECT_FALSE(tx.GetTXState().vexaActive);
    setup.SetTxSettings(TxSettings{1, 10.0f, 0.0f});
    tx.UpdateFromSetup(setup);
    EXPECT_TRUE(tx.GetTXState().vexaActive);
    EXPECT_EQ(tx.GetTXState().vexaDirection, 10.0);
}

TEST_F(TXFixture, SystemStateValuesArriveOnce)
{
    SystemState state;
    state.SetRequestedFrequency(400.0);
    state.SetPingMode(3);
    state.SetMaxPingRate(20.0f);
    state.SetPitchCompensation(true);
    tx.UpdateFromSystemState(state);
    tx.UpdateFromSystemState(state);
    ASSERT_EQ(spy.count(), 1);
    const TXState s = tx.GetTXState();
    EXPECT_EQ(s.requestedFrequency, 400.0);
    EXPECT_EQ(s.pingMode, 3);
    EXPECT_EQ(s.maxPingRate, 20.0);
    // The record keeps the opposite sense of the state: compensation on is stored as off being
    // false. Code that copies the value across must invert it.
    EXPECT_FALSE(s.pitchCompensationOff);
    state.SetPitchCompensation(false);
    tx.UpdateFromSystemState(state);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(tx.GetTXState().pitchCompensationOff);
}

// MakeTxSettings builds the pulse from the record alone, so no setup or system state is needed
// first. The values all differ, which would expose two fields exchanged.
TEST_F(TXFixture, PulseSettingsComeFromTheRecord)
{
    TXState& s = tx.State();
    s.requestedFrequency = 400;
    s.bandwidth = 40;
    s.pulseAmplitude = 9;
    s.sweepTime = 500;
    s.matchFilter = true;
    s.frequencySeparation = 25;
    const TxPulseSettings p = tx.MakeTxSettings();
    EXPECT_EQ(p.frequency, 400.0);
    // The one requested frequency of the record fills both frequency fields of the pulse.
    EXPECT_EQ(p.requested_frequency, 400.0);
    EXPECT_EQ(p.bandwidth, 40.0);
    EXPECT_EQ(p.amplitude, 9);
    EXPECT_EQ(p.sweep_time, 500.0);
    EXPECT_TRUE(p.matched_filter);
    EXPECT_EQ(p.frequency_separation, 25.0);
}

TEST(TXState, Defaults)
{
    const TXState s;
    EXPECT_EQ(s.bandModes, (std::vector<int>{4, 1, 2}));
    EXPECT_EQ(s.maxSweepTime, 600.0);
    ASSERT_EQ(s.msbModes.size(), 1u);
    // Until a sonar's own list is known there is one band pair to choose, a label with mode 2, the
    // lowest of the preset modes.
    EXPECT_EQ(s.msbModes[0].first, "190-370 kHz");
    EXPECT_EQ(s.msbModes[0].second, 2);
    EXPECT_EQ(s.bandMode, BandMode());
}

// The sub-facades offer the extended-range band mode by the catalogue's revision test, asked
// with the sonar id (part number, "_" and serial) they hold.
TEST(TXState, ExtendedRangeIsAnsweredForASonarId)
{
    auto id = [](const char* revision) {
        SonarInfo head(QStringLiteral("127.0.0.1"));
        // The revision stands in the middle of the part number, between the number and the
        // trailing letters, and the id then adds the serial. IsExtendedRevision has to pick it out
        // of that longer text.
        head.SetValue(SonarInfo::PartNumber, QString::fromLatin1(sonar_models::PartNumberText(sonar_models::Fennel)) +
                                                 "-" + revision + "-AAAB");
        head.SetValue(SonarInfo::Serial, QStringLiteral("1234"));
        return head.GetSonarId();
    };
    EXPECT_TRUE(id("5").endsWith("_1234"));
    // Revisions 5 and 4 give ids that are otherwise identical, so the answer can depend on nothing
    // but the revision.
    EXPECT_TRUE(IsExtendedRevision(id("5")));
    EXPECT_FALSE(IsExtendedRevision(id("4")));
}
