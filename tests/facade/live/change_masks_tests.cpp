// The change masks against a real head: each change sent to a live machine comes back from its
// state manager with hints that the component's mask accepts, and the component fed those records
// announces once, with the head's values. A wrong bit would silently leave a panel stale.

#include "machines/live/CommandFixture.h"

#include "facade/api/OptionsVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"
#include "machines/SonarControls.h"
#include "services/SettingsKeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// The components as a sub-facade carries them, their setters sent to the machine's controls.
class LiveTX : public TXVeduru {
public:
    LiveTX(IVeduruSignals* emitter, ISonarControls* controls) : TXVeduru(emitter), m_controls(controls) {}
    void SetPingMode(PingMode) override {}
    // The rate is narrowed to float on its way to the machine. The test's 8.0 and 12.0 are exact
    // in float, so it can compare the returned rate with EXPECT_EQ.
    void SetPingRate(double rate) override { m_controls->ChangePingRate(float(rate)); }
    void EnableAutomaticBandwidth(bool) override {}
    void SetMsbMode(int) override {}
    void SetFrequency(double) override {}
    void SetMatchFilter(bool) override {}
    void SetSweepTime(double) override {}
    void SetBandwidth(double) override {}
    void SetBandMode(BandMode mode) override
    {
        if (const auto pulse = PulseForBandMode(mode)) {
            TxPulseSettings tx = MakeTxSettings();
            // Bandwidth and sweep time come from the pulse and travel in one record; the other
            // fields keep what MakeTxSettings put there. A mode that has no pulse sends no
            // command.
            tx.bandwidth = pulse->bandwidth;
            tx.sweep_time = pulse->sweepTime;
            m_controls->ChangeTxSettings(tx);
        }
    }
    void SetPulseAmplitude(int) override {}
    void StopVexaScanning() override {}
    void SetVexaBeamNumber(int) override {}
    void SetVexaDirection(double) override {}
    void SetVexaOpeningAngle(double) override {}
    void SetVexaDisplayAllAngles(bool) override {}
    void SetVexaDisplayAngle(double) override {}
    void SetTxAperture(ApertureWidth) override {}

private:
    ISonarControls* m_controls;
};

class LiveTVG : public TVGVeduru {
public:
    LiveTVG(IVeduruSignals* emitter, ISonarControls* controls) : TVGVeduru(emitter), m_controls(controls) {}
    // The test calls SetTVG with four values and no gain. The gain arrives here as the fifth,
    // worked out by the base class, so the command carries a complete set.
    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override
    {
        m_controls->SetTVG(display, data, float(spreading), float(absorption), float(gain));
    }

private:
    ISonarControls* m_controls;
};

class LiveOptions : public OptionsVeduru {
public:
    LiveOptions(IVeduruSignals* emitter, ISonarControls* controls) : OptionsVeduru(emitter), m_controls(controls) {}
    void SetSonarTiming(int source, QString server) override { m_controls->SetSonarTiming(source, server); }
    void SetTriggerEdge(TriggerEdge) override {}
    void SetBottomPointSize(int size) override { m_controls->ChangeBottomPointSize(size); }
    void SetDisplayTextSize(int) override {}
    void SetWedgeDisplayPreference(WedgeDisplayPreference) override {}
    void SetImageQuality(int) override {}
    void SetUnitSystem(UnitSystem units) override { m_controls->ChangeUnitSystem(units); }
    void SetBathyPointColors(BathyPresetColors, BathyPointsColor) override {}
    void SetColorMap(QString) override {}
    void SetGamma(double) override {}

private:
    ISonarControls* m_controls;
};

// Plays the sub-facade between a connected machine and three components. A setter goes to the
// machine's controls, the state managers signal the change with a hint, the masks choose which
// component to refresh, and a component whose values moved announces through the shared emitter.
class FacadeOnKestro : public ConnectedKestro {
protected:
    void SetUp() override
    {
        ConnectedKestro::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that call only, so it has to
        // be tested here before the machine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Connect();
        ASSERT_EQ(connected, 1);
        controls = machine.get();
        tx = std::make_unique<LiveTX>(&emitter, controls);
        tvg = std::make_unique<LiveTVG>(&emitter, controls);
        options = std::make_unique<LiveOptions>(&emitter, controls);
        // The routing of a sub-facade: each part refreshes itself when its own test holds.
        QObject::connect(State(), &StateManager::SonarSetupChanged, &context,
                         [this](std::shared_ptr<ISonarSetup> setup, uint64_t hint) {
                             // Kept before any mask is asked, so a hint that every mask refuses
                             // still appears in the list and in the count printed on failure.
                             setupHints.push_back(hint);
                             // After SetUp the component is refreshed under its real mask and in
                             // no other way. A missing bit therefore shows twice: Any returns
                             // false and the spy stays at zero.
                             if (TXVeduru::IsSetupChange(hint)) tx->UpdateFromSetup(*setup);
                             if (IsSetupTimingChange(hint)) {
                                 TimingSource timing;
                                 setup->GetTimingSource(timing);
                                 timingSeen.push_back(timing.source);
                             }
                         });
        QObject::connect(State(), &StateManager::SystemStateChanged, &context,
                         [this](std::shared_ptr<SystemState> state, uint64_t hint) {
                             stateHints.push_back(hint);
                             // Independent tests, not an else chain, because one hint can concern
                             // several parts: a change of units has to refresh both the TVG and
                             // the options component.
                             if (TXVeduru::IsSystemStateChange(hint)) tx->UpdateFromSystemState(*state);
                             if (TVGVeduru::IsTVGChange(hint)) tvg->UpdateFromSystemState(*state);
                             if (OptionsVeduru::IsOptionsChange(hint)) options->UpdateFromSystemState(*state);
                         });
        // Bring the components to the head's present state first.
        tx->UpdateFromSetup(*State()->SnapshotSonarSetup());
        // One snapshot feeds all three, so they start from the same state. The tests derive their
        // new values from what the components hold, and create their spies later, so announcements
        // from this first load are not counted.
        const auto state = State()->SnapshotSystemState();
        tx->UpdateFromSystemState(*state);
        tvg->UpdateFromSystemState(*state);
        options->UpdateFromSystemState(*state);
    }

    // Runs a change and collects the hints it brings back.
    void Run(const std::function<void()>& change)
    {
        // Flushed before the lists are cleared, so that hints still queued from an earlier change
        // are not taken for this one's.
        Flush();
        setupHints.clear();
        stateHints.clear();
        change();
        Flush();
    }
    // True when at least one hint passes; the others may be refused, and an empty list gives
    // false. The plain function pointer takes both static members such as TXVeduru::IsSetupChange
    // and the free IsSetupTimingChange.
    static bool Any(const std::vector<uint64_t>& hints, bool (*mask)(uint64_t))
    {
        for (uint64_t h : hints)
            if (mask(h)) return true;
        return false;
    }

    // Declared ahead of the components, which are given its address, so it is destroyed after
    // them.
    IVeduruSignals emitter;
    ISonarControls* controls = nullptr;
    std::unique_ptr<LiveTX> tx;
    std::unique_ptr<LiveTVG> tvg;
    std::unique_ptr<LiveOptions> options;
    std::vector<uint64_t> setupHints, stateHints;
    // Run does not clear this list. It grows over the whole test, so the latest source is at
    // back().
    std::vector<int> timingSeen;
};

}  // namespace

TEST_F(FacadeOnKestro, TransmitPulseComesBackThroughTheSetupMask)
{
    QSignalSpy spy(&emitter, &IVeduruSignals::TXChanged);
    // A long-range FM pulse of 1.875 cm: 40 kHz over 500 us.
    const BandMode wanted(BandMode::FMLongRange, 1.875);
    // The head may already have the wanted pulse, and sending it again would leave nothing to
    // announce. With 40.0 and 500.0 in place differs is false and the short-range pulse is sent;
    // another value in either field selects the long-range one.
    const bool differs = tx->GetTXState().bandwidth != 40.0 || tx->GetTXState().sweepTime != 500.0;
    const BandMode chosen = differs ? wanted : BandMode(BandMode::FMShortRange, 0.9375);
    Run([&] { tx->SetBandMode(chosen); });
    EXPECT_TRUE(Any(setupHints, &TXVeduru::IsSetupChange)) << "setup hints: " << setupHints.size();
    ASSERT_EQ(spy.count(), 1);
    const TXState s = tx->GetTXState();
    EXPECT_EQ(s.bandwidth, double(Setup().bandwidth));
    EXPECT_EQ(s.sweepTime, double(Setup().sweep_time));
    EXPECT_EQ(s.bandMode.GetType(), chosen.GetType());
    EXPECT_EQ(s.bandwidth, chosen.Bandwidth());
}

TEST_F(FacadeOnKestro, PingRateComesBackThroughTheSystemStateMask)
{
    QSignalSpy spy(&emitter, &IVeduruSignals::TXChanged);
    const double rate = tx->GetTXState().maxPingRate == 12.0 ? 8.0 : 12.0;
    Run([&] { tx->SetPingRate(rate); });
    EXPECT_TRUE(Any(stateHints, &TXVeduru::IsSystemStateChange));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(tx->GetTXState().maxPingRate, double(State()->GetMaxPingRate()));
    EXPECT_EQ(tx->GetTXState().maxPingRate, rate);
}

TEST_F(FacadeOnKestro, TvgComesBackThroughTheTvgMask)
{
    QSignalSpy spy(&emitter, &IVeduruSignals::TVGChanged);
    const TVGSettings before = tvg->GetTVGSettings();
    Run([&] { tvg->SetTVG(true, before.data, before.spreading + 10.0, before.absorption + 20.0); });
    EXPECT_TRUE(Any(stateHints, &TVGVeduru::IsTVGChange));
    ASSERT_EQ(spy.count(), 1);
    const TVGSettings after = tvg->GetTVGSettings();
    EXPECT_TRUE(after.display);
    EXPECT_EQ(after.spreading, double(State()->GetTVGSpreading()));
    EXPECT_EQ(after.absorption, double(State()->GetTVGAbsorption()));
    EXPECT_EQ(after.spreading, before.spreading + 10.0);
    EXPECT_EQ(after.gain, double(State()->GetTVGGain()));
    // The edit names no gain, so the expected one is computed: the gain, spreading and absorption
    // from before the edit form the baseline, and the new spreading and absorption are set against
    // it at the pivot.
    EXPECT_EQ(after.gain, TVGVeduru::CompensatedGain(
                              TVGBaseline{true, ReadTvgPivot(), before.gain, before.spreading, before.absorption},
                              after.spreading, after.absorption));
}

TEST_F(FacadeOnKestro, UnitsAndBottomPointsComeBackThroughTheOptionsMask)
{
    QSignalSpy optionsSpy(&emitter, &IVeduruSignals::OptionsChanged);
    QSignalSpy tvgSpy(&emitter, &IVeduruSignals::TVGChanged);
    const bool metric = options->GetOptions().metric;
    Run([&] { options->SetUnitSystem(metric ? UnitSystem::Imperial : UnitSystem::Metric); });
    EXPECT_TRUE(Any(stateHints, &OptionsVeduru::IsOptionsChange));
    EXPECT_TRUE(Any(stateHints, &TVGVeduru::IsTVGChange)) << "the TVG panel shows the units too";
    EXPECT_EQ(optionsSpy.count(), 1);
    EXPECT_EQ(tvgSpy.count(), 1);
    EXPECT_EQ(options->GetOptions().metric, !metric);
    EXPECT_EQ(tvg->GetTVGSettings().metric, !metric);

    const int size = options->GetOptions().bottomPointSize == 5 ? 3 : 5;
    Run([&] { options->SetBottomPointSize(size); });
    EXPECT_TRUE(Any(stateHints, &OptionsVeduru::IsOptionsChange));
    // The spy is not cleared between the two changes: one announcement is from the units, the
    // second from the point size.
    EXPECT_EQ(optionsSpy.count(), 2);
    EXPECT_EQ(options->GetOptions().bottomPointSize, size);
    EXPECT_EQ(State()->GetBottomPointSize(), size);
}

TEST_F(FacadeOnKestro, SonarTimingComesBackThroughTheTimingMask)
{
    TimingSource before;
    State()->GetSonarSetup()->GetTimingSource(before);
    // Source 1 becomes 0 and any other becomes 1, so the request differs from the present source
    // and a match at back() cannot be the old value.
    const int source = before.source == 1 ? 0 : 1;
    Run([&] { options->SetSonarTiming(source, QStringLiteral("127.0.0.1")); });
    EXPECT_TRUE(Any(setupHints, &IsSetupTimingChange)) << "setup hints: " << setupHints.size();
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(timingSeen.empty());
    EXPECT_EQ(timingSeen.back(), source);
}

// The state managers announce pitch stabilisation with their own bit, not the one the transmitter
// mask was first given: the module's scanning switch must still follow it.
TEST_F(FacadeOnKestro, PitchStabilisationComesBackThroughTheSystemStateMask)
{
    QSignalSpy spy(&emitter, &IVeduruSignals::TXChanged);
    const bool off = tx->GetTXState().pitchCompensationOff;
    // The two flags are opposites, so the old value of one is the new value of the other. If
    // compensation is off, true is sent, stabilisation reads true and pitchCompensationOff must
    // become false. LiveTX has no setter for this, so the command goes straight to the controls.
    Run([&] { controls->SetPitchStabilization(off); });
    EXPECT_TRUE(Any(stateHints, &TXVeduru::IsSystemStateChange));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(tx->GetTXState().pitchCompensationOff, !off);
    EXPECT_EQ(State()->GetPitchStabilization(), off);
}
