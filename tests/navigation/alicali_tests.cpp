// Heading alignment manager and convergence monitor: the transitions of a whole run, the
// time-outs, cancel and restore, with an injected clock and short timer intervals.

#include "navigation/AliCaliFeed.h"
#include "navigation/AliCaliMan.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {


bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

TEST(ConvergenceMonitorTest, ProgressConvergenceAndRisingAverage)
{
    double now = 1000.0;
    ConvergenceMonitor m(0.5, 0.1, 30.0, [&] { return now; });
    EXPECT_TRUE(std::isnan(m.GetLatest()));
    const std::vector<std::pair<double, int>> steps = {{2.0, 0}, {1.5, 33}, {1.0, 66}, {0.6, 92}, {0.45, 99}};
    for (const auto& s : steps) {
        now += 0.1;
        EXPECT_EQ(m.AddSample(s.first), s.second) << s.first;
    }
    EXPECT_FALSE(m.IsConverged());  // nothing 30 s old yet
    now += 31.0;
    EXPECT_EQ(m.AddSample(0.44), 100);  // 0.45 of 31 s ago is less than 0.1 above it
    EXPECT_TRUE(m.IsConverged());
    EXPECT_FALSE(m.IsAboveThreshold());
    now += 1.0;
    EXPECT_EQ(m.AddSample(0.6), 92);  // above the threshold: not converged
    EXPECT_TRUE(m.IsAboveThreshold());

    // Still dropping by more than the tolerance over the window: not converged.
    ConvergenceMonitor dropping(0.5, 0.1, 30.0, [&] { return now; });
    dropping.AddSample(0.8);
    now += 31.0;
    dropping.AddSample(0.4);
    EXPECT_FALSE(dropping.IsConverged());

    // A value above the first one gives a negative percentage.
    ConvergenceMonitor rising(0.5, 0.1, 30.0, [&] { return now; });
    rising.AddSample(1.0);
    now += 1.0;
    EXPECT_LT(rising.AddSample(1.2), 0);
    EXPECT_EQ(rising.GetProgress(), -39);
}

struct Fixture {
    double now = 5000.0;
    ApplanixAliCaliMan* man = nullptr;
    std::vector<AliCaliState> states;
    std::vector<OffsetsVector> commits;
    std::vector<double> initiations;
    int cancels = 0;
    const OffsetsVector initial{1.0, 0.0, 0.0};

    explicit Fixture(ApplanixAliCaliMan::Intervals intervals = Quiet())
    {
        man = new ApplanixAliCaliMan(initial, 1.0, new ConvergenceMonitor(0.5, 0.1, 30.0, [this] { return now; }),
                                     intervals);
        QObject::connect(man, &AliCaliMan::StateChanged, [this](const AliCaliState* s) { states.push_back(*s); });
        QObject::connect(man, &AliCaliMan::CommitAlignment, [this](OffsetsVector v) { commits.push_back(v); });
        QObject::connect(man, &AliCaliMan::InitiateCalibrationProcess, [this](double t) { initiations.push_back(t); });
        QObject::connect(man, &AliCaliMan::CancelCalibration, [this] { ++cancels; });
    }
    ~Fixture() { delete man; }

    static ApplanixAliCaliMan::Intervals Quiet()
    {
        ApplanixAliCaliMan::Intervals i;
        i.preAlignmentMs = i.graceMs = i.alignmentMs = i.restoreMs = 1000000;
        i.settleMs = 10;
        return i;
    }
    void Rms(double x) { FeedHeadingRms(*man, x); }
    void Gams(uint16_t w) { FeedGamsStatus(*man, w); }
    void Setup(const OffsetsVector& v, float separation) { FeedGamsInstallation(*man, v, separation); }
    // Initiated and converged: state 6.
    void ToReady()
    {
        man->StartProcess();
        man->OnCalibrationProcessInitiated();
        Rms(0.45);
        now += 31.0;
        Rms(0.44);
    }
    const AliCaliState& Last() const { return states.back(); }
};

struct Step {
    const char* what;
    std::function<void(Fixture&)> input;
    int emissions;  // StateChanged emissions the input causes
    int state;
    int page;       // of the last emission
    const char* text;  // failureText (nullptr: not checked)
};

void RunSteps(Fixture& f, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        const std::size_t before = f.states.size();
        s.input(f);
        if (s.emissions < 0) {
            ASSERT_TRUE(WaitUntil([&] { return f.states.size() > before; })) << s.what;
        } else {
            ASSERT_EQ(f.states.size() - before, std::size_t(s.emissions)) << s.what;
        }
        EXPECT_EQ(f.man->State().state, s.state) << s.what;
        EXPECT_EQ(f.man->State().page, 0) << s.what << ": the page is delivered once";
        if (f.states.size() > before) {
            EXPECT_EQ(f.Last().page, s.page) << s.what;
            if (s.text) {
                EXPECT_EQ(f.Last().failureText.toStdString(), s.text) << s.what;
            }
        }
    }
}

TEST(AliCaliManTest, FullAlignmentRunCommitsTheLastBaseline)
{
    Fixture f;
    const OffsetsVector calibrated{1.5, 0.125, -0.25};
    RunSteps(f, {
        {"start", [](Fixture& x) { x.man->StartProcess(); }, 1, 4, 2, nullptr},
        {"start again is ignored", [](Fixture& x) { x.man->StartProcess(); }, 0, 4, 0, nullptr},
        {"heading RMS before initiation is ignored", [](Fixture& x) { x.Rms(2.0); }, 0, 4, 0, nullptr},
        {"cancel while initiating is ignored", [](Fixture& x) { x.man->RequestCancellation(); }, 0, 4, 0, nullptr},
        {"initiated", [](Fixture& x) { x.man->OnCalibrationProcessInitiated(); }, 1, 4, 0, nullptr},
        {"first heading RMS: pre-aligning, then the update", [](Fixture& x) { x.Rms(2.0); }, 2, 5, 0, nullptr},
        {"the same value again changes nothing", [](Fixture& x) { x.Rms(2.0); }, 0, 5, 0, nullptr},
        {"falling RMS", [](Fixture& x) { x.now += 1; x.Rms(1.0); x.now += 1; x.Rms(0.45); }, 2, 5, 0, nullptr},
        {"converged", [](Fixture& x) { x.now += 31; x.Rms(0.44); }, 1, 6, 4, nullptr},
        {"commit before the end is ignored", [](Fixture& x) { x.man->Commit(); }, 0, 6, 0, nullptr},
        {"GAMS calibration started", [](Fixture& x) { emit x.man->StartCalibration(); x.Gams(0x100); }, 1, 8, 5, nullptr},
        {"GAMS calibrating", [](Fixture& x) { x.Gams(0x001); }, 1, 9, 0, nullptr},
        {"calibrated baseline reported", [&](Fixture& x) { x.Setup(calibrated, 1.5f); }, 0, 9, 0, nullptr},
        {"GAMS done, solution good", [](Fixture& x) { x.Gams(0x042); }, 1, 10, 0, nullptr},
        {"settled", [](Fixture&) {}, -1, 11, 7, nullptr},
    });
    EXPECT_EQ(f.initiations, std::vector<double>{0.5});
    ASSERT_GE(f.states.size(), 7u);
    EXPECT_EQ(f.states[2].page, 3);
    EXPECT_EQ(f.states[3].progress, 0);
    EXPECT_EQ(f.states[4].progress, 66);
    EXPECT_EQ(f.states[5].progress, 99);
    EXPECT_EQ(f.states[6].progress, 100);
    EXPECT_DOUBLE_EQ(f.states[6].headingRms, 0.44);
    EXPECT_TRUE(f.man->IsCommittable());
    f.man->Commit();
    EXPECT_EQ(f.man->State().state, 12);
    ASSERT_EQ(f.commits.size(), 1u);
    EXPECT_EQ(f.commits[0], calibrated);
    EXPECT_FALSE(f.man->IsCancellable());
    f.man->Commit();  // committed once only
    EXPECT_EQ(f.commits.size(), 1u);
}

TEST(AliCaliManTest, TimeOutsAndFailures)
{
    {
        SCOPED_TRACE("pre-alignment time-out");
        auto i = Fixture::Quiet();
        i.preAlignmentMs = 10;
        Fixture f(i);
        RunSteps(f, {
            {"start", [](Fixture& x) { x.man->StartProcess(); x.man->OnCalibrationProcessInitiated(); x.Rms(2.0); },
             4, 5, 0, nullptr},
            {"35 minutes", [](Fixture&) {}, -1, 7, 6, "Pre-alignment has timed out after 35 minutes"},
        });
    }
    {
        SCOPED_TRACE("grace period, then time-out; a late GAMS status still moves on");
        auto i = Fixture::Quiet();
        i.preAlignmentMs = 300;
        i.graceMs = 10;
        Fixture f(i);
        f.ToReady();
        ASSERT_EQ(f.man->State().state, 6);
        RunSteps(f, {
            {"grace", [](Fixture&) {}, -1, 7, 0, nullptr},
            {"grace over", [](Fixture&) {}, -1, 7, 6, "Heading alignment process has timed out"},
            {"late start", [](Fixture& x) { x.Gams(0x008); }, 1, 8, 5, nullptr},
        });
        EXPECT_EQ(f.states[f.states.size() - 3].graceSeconds, 30.0);
    }
    {
        SCOPED_TRACE("alignment time-out after the calibration start");
        auto i = Fixture::Quiet();
        i.alignmentMs = 10;
        Fixture f(i);
        f.ToReady();
        RunSteps(f, {
            {"started", [](Fixture& x) { x.Gams(0x100); emit x.man->StartCalibration(); }, 1, 8, 5, nullptr},
            {"30 minutes", [](Fixture&) {}, -1, 8, 6, "Heading alignment process has timed out"},
        });
    }
    const std::vector<std::pair<uint16_t, const char*>> endings = {
        {0x006, "Calculating heading alignment has failed"},  // failure bit tested first
        {0x002, "Please restart the wizard"},                  // settled without a good solution
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.second);
        Fixture f;
        f.ToReady();
        f.Gams(0x100);
        f.Gams(0x001);
        f.Gams(e.first);
        ASSERT_TRUE(WaitUntil([&] { return f.man->State().state == 13; }));
        EXPECT_EQ(f.Last().page, 6);
        EXPECT_EQ(f.Last().failureText.toStdString(), e.second);
    }
    {
        SCOPED_TRACE("operation error outside cancelling");
        Fixture f;
        f.ToReady();
        RunSteps(f, {{"error", [](Fixture& x) { x.man->OnCalibrationError("POS MV refused"); }, 1, 13, 6,
                      "POS MV refused"}});
    }
}

TEST(AliCaliManTest, WarningWhileTheHeadingErrorRises)
{
    Fixture f;
    f.man->StartProcess();
    f.man->OnCalibrationProcessInitiated();
    f.Rms(1.0);
    f.now += 1;
    f.Rms(1.5);  // average 1.25 after 1.0
    EXPECT_TRUE(f.Last().rmsIncreasing);
    EXPECT_EQ(f.Last().warningText.toStdString(),
              "Heading RMS error increasing - check lever arms, antenna connections etc.");
    EXPECT_LT(f.Last().progress, 0);  // kept negative
    f.now += 1;
    f.Rms(0.4);
    EXPECT_FALSE(f.Last().rmsIncreasing);
    EXPECT_TRUE(f.Last().warningText.isEmpty());
}

TEST(AliCaliManTest, CancelRestoresThePreviousAlignment)
{
    {
        SCOPED_TRACE("not initiated: cancelled at once");
        Fixture f;
        f.man->StartProcess();
        f.Rms(1.0);
        f.Gams(0x100);  // no transition in state 4
        // State 4 is not cancellable; reach a cancellable state through a failure first.
        f.man->OnCalibrationError("x");
        RunSteps(f, {{"cancel", [](Fixture& x) { x.man->RequestCancellation(); }, 1, 2, 8, nullptr}});
        EXPECT_TRUE(f.commits.empty());
        RunSteps(f, {{"cancel again is ignored", [](Fixture& x) { x.man->RequestCancellation(); }, 0, 2, 0, nullptr}});
    }
    {
        SCOPED_TRACE("initiated: restore confirmed by the set-up");
        Fixture f;
        f.man->StartProcess();
        f.man->OnCalibrationProcessInitiated();
        f.Rms(2.0);
        RunSteps(f, {
            {"cancel", [](Fixture& x) { x.man->RequestCancellation(); }, 0, 1, 0, nullptr},
            {"other baseline", [](Fixture& x) { x.Setup({2.0, 0.0, 0.0}, 1.0f); }, 0, 1, 0, nullptr},
            {"heading RMS while cancelling is ignored", [](Fixture& x) { x.Rms(0.1); }, 0, 1, 0, nullptr},
            {"initial baseline again", [&](Fixture& x) { x.Setup(x.initial, 1.0f); }, 1, 2, 8, nullptr},
        });
        ASSERT_EQ(f.commits.size(), 1u);
        EXPECT_EQ(f.commits[0], f.initial);
        EXPECT_EQ(f.cancels, 0);
    }
    {
        SCOPED_TRACE("restore time-out");
        auto i = Fixture::Quiet();
        i.restoreMs = 10;
        Fixture f(i);
        f.ToReady();
        f.Gams(0x100);
        f.Gams(0x008);  // the POS MV calibrates: it must be told to stop
        RunSteps(f, {{"cancel", [](Fixture& x) { x.man->RequestCancellation(); }, 0, 1, 0, nullptr}});
        EXPECT_EQ(f.cancels, 1);
        EXPECT_TRUE(f.commits.empty());
        RunSteps(f, {
            {"cancelled", [](Fixture& x) { x.man->OnCalibrationCancelled(); }, 0, 1, 0, nullptr},
            {"no report within the time-out", [](Fixture&) {}, -1, 3, 9, nullptr},
        });
        EXPECT_EQ(f.commits.size(), 1u);
    }
}

}  // namespace
