// The heading alignment wizard on a real ApplanixAliCaliMan with short intervals and a test clock
// for its convergence monitor: the pages of a whole run, Commit, Cancel on each page, Escape, the
// restore outcomes; and a table of state records against the page and labels shown.

#include "navigation/AliCaliFeed.h"
#include "navigation/AliCaliMan.h"
#include "navigation/INSSetup.h"
#include "navigation/gui/ApplanixAliCaliWizard.h"
#include "navigation/records/INSStatus.h"

#include "CustomControls/TimedProgressBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {


// Runs the event loop until done() holds or the time is up.
bool WizardSpinUntil(const std::function<bool()>& done, int ms = 5000)
{
    // The condition is tested before the clock, so one that already holds returns without running
    // any events. The last call decides the result, which lets a condition met in the final slice
    // still count. done() therefore runs at least twice and must be repeatable.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Owns a shown wizard and steers it through its manager's inputs, recording what the manager asks
// of the POS. The To... helpers build on each other, each starting from a fresh rig and running
// the earlier stages first. The connected lambdas hold `this`, so a rig must stay where it was
// built.
struct WizardRig {
    explicit WizardRig(ApplanixAliCaliMan::Intervals intervals = Quiet())
    {
        // The monitor reads its time from `now`, so a test passes 31 units by adding to a number
        // instead of waiting.
        auto m = std::make_unique<ApplanixAliCaliMan>(
            initial, 1.0, new ConvergenceMonitor(0.5, 0.1, 30.0, [this] { return now; }), intervals);
        // Taken before the move below, which leaves `m` null; the wizard owns the manager from
        // then on.
        man = m.get();
        QObject::connect(man, &AliCaliMan::CommitAlignment, [this](OffsetsVector v) { commits.push_back(v); });
        QObject::connect(man, &AliCaliMan::StartCalibration, [this] { ++calibrationStarts; });
        QObject::connect(man, &AliCaliMan::CancelCalibration, [this] { ++calibrationCancels; });
        wizard = std::make_unique<ApplanixAliCaliWizard>(std::move(m), nullptr, 2);
        // Shown at once because isVisible() on a child label is true only while its ancestors are
        // visible too.
        wizard->show();
    }
    static ApplanixAliCaliMan::Intervals Quiet()
    {
        ApplanixAliCaliMan::Intervals i;
        // About 17 minutes each, far beyond the 5 s spin limit, so no timeout interferes unless a
        // test shortens one. Only the settle interval is left to run out, after 10 ms.
        i.preAlignmentMs = i.graceMs = i.alignmentMs = i.restoreMs = 1000000;
        i.settleMs = 10;
        return i;
    }
    template <class T>
    T* Get(const char* name)
    {
        // EXPECT, since ASSERT cannot be used in a function that returns a value. A name that is
        // not found is reported and null is returned, so callers must pass names that exist in the
        // wizard.
        T* w = wizard->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString Page() { return Get<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    QString Text(const char* label) { return Get<QLabel>(label)->text(); }
    // The click is handled before this returns, so the page can be checked on the next line
    // without spinning.
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }

    void Rms(double x) { FeedHeadingRms(*man, x); }
    void Gams(uint16_t w) { FeedGamsStatus(*man, w); }
    void Setup(const OffsetsVector& v, float separation) { FeedGamsInstallation(*man, v, separation); }
    // Started, initiated: the pre-alignment page.
    void ToPreAlignment()
    {
        // The 2.0 is the first RMS value of the run, against which later progress is measured.
        Click("startButton");
        man->OnCalibrationProcessInitiated();
        Rms(2.0);
    }
    void ToReady()
    {
        ToPreAlignment();
        // 0.45 is under the 0.5 target; the next sample comes 31 later, past the monitor's 30.0.
        // That second sample is needed because changing `now` raises no event by itself.
        now += 1;
        Rms(0.45);
        now += 31;
        Rms(0.44);
    }
    void ToCalibrating()
    {
        ToReady();
        // The reported GAMS word turns the page, so the countdown need not run out here.
        Gams(0x100);
    }
    void ToComplete()
    {
        // The offsets arrive between the two status words, and the page follows only after the
        // event loop has run for a while, hence the spin. Its result is dropped, so callers check
        // the page themselves.
        ToCalibrating();
        Gams(0x001);
        Setup(calibrated, 1.5f);
        Gams(0x042);
        WizardSpinUntil([this] { return Page() == "calibrationCompletePage"; });
    }
    bool Closed(int ms = 5000)
    {
        return WizardSpinUntil([this] { return !wizard->isVisible(); }, ms);
    }

    double now = 5000.0;
    // Components are forward, starboard, down, as the results page of the whole run shows; that
    // page lists starboard first.
    const OffsetsVector initial{1.0, 0.0, 0.0};
    const OffsetsVector calibrated{1.5, 0.125, -0.25};
    // Borrowed from the wizard and valid only as long as it lives.
    ApplanixAliCaliMan* man = nullptr;
    std::unique_ptr<ApplanixAliCaliWizard> wizard;
    // Holds restores as well as commits: cancelling asks for `initial` through the same signal.
    std::vector<OffsetsVector> commits;
    int calibrationStarts = 0;
    int calibrationCancels = 0;
};

// What a question box shown during the next key press looked like, answered with `answer`.
struct QuestionWatch {
    explicit QuestionWatch(QMessageBox::StandardButton a) : answer(a)
    {
        // The zero timer fires in the next event loop, which is the box's own modal loop if one
        // opens, so the key press returns with the box already answered. With no box it finds no
        // modal widget and `asked` stays false. The lambda holds `this`, so events must run before
        // the watch goes out of scope.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Everything is read before the click, which ends the box. `answer` must be one of the
            // buttons the box offers.
            asked = true;
            title = box->windowTitle();
            text = box->text();
            noDefault = box->defaultButton() == nullptr;
            box->button(answer)->click();
        });
    }
    QMessageBox::StandardButton answer;
    bool asked = false;
    bool noDefault = false;
    QString title, text;
};

const QString kTitle = QStringLiteral("Heading Alignment Wizard");

}  // namespace

TEST(AliCaliWizard, AWholeRunCommitsAndClosesTwoSecondsLater)
{
    WizardRig rig;
    EXPECT_EQ(rig.Page(), "introPage");
    EXPECT_EQ(rig.wizard->windowTitle(), kTitle);
    EXPECT_EQ(rig.Text("targetErrorValueLabel"), "0.5°");
    EXPECT_FALSE(rig.Get<QLabel>("warningMessageLabel")->isVisible());
    EXPECT_FALSE(rig.wizard->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(rig.wizard->windowFlags() & Qt::WindowContextHelpButtonHint);

    rig.Click("startButton");
    EXPECT_EQ(rig.Page(), "initializingPage");
    rig.man->OnCalibrationProcessInitiated();
    rig.Rms(2.0);
    EXPECT_EQ(rig.Page(), "prepareForCalibrationPage");
    EXPECT_EQ(rig.Text("rmsValueLabel"), "2.000°");
    auto* progress = rig.Get<QProgressBar>("headingRMSDecreaseProgressBar");
    rig.now += 1;
    rig.Rms(1.0);
    // The fall from 2.0 towards the 0.5 target is 1.5 in all; 1.0 of it is done, 66.7 percent, cut
    // to 66.
    EXPECT_EQ(progress->value(), 66);
    // Above the first value: the manager reports a negative percentage and warns.
    rig.now += 1;
    rig.Rms(2.6);
    // Without a negative value from the manager the clamp check below would prove nothing, so the
    // test stops here.
    ASSERT_LT(rig.man->State().progress, 0);
    EXPECT_EQ(progress->value(), 0) << "clamped, not the stale 66";
    EXPECT_TRUE(rig.Get<QLabel>("warningMessageLabel")->isVisible());
    EXPECT_EQ(rig.Text("warningMessageLabel"),
              "Heading RMS error increasing - check lever arms, antenna connections etc.");
    rig.now += 1;
    rig.Rms(0.45);
    EXPECT_FALSE(rig.Get<QLabel>("warningMessageLabel")->isVisible());
    // The clock stood at 5003 for the 0.45 sample and goes to 5034, again more than 30.0 under the
    // target.
    rig.now += 31;
    rig.Rms(0.44);
    EXPECT_EQ(rig.Page(), "readyToCalibratePage");
    EXPECT_EQ(progress->value(), 100);
    // The RMS is repeated in several labels, and each must be filled whichever page is current.
    for (const char* label : {"rmsValueLabel", "rmsValueLabel_2", "rmsValueLabel_3", "rmsValueLabel_10",
                              "rmsValueLabel_11"})
        EXPECT_EQ(rig.Text(label), "0.440°") << label;

    // The countdown: the default text first, then the template with the seconds left.
    auto* countdown = rig.Get<TimedProgressBar>("countdownProgressBar");
    EXPECT_TRUE(countdown->IsRunning());
    EXPECT_EQ(countdown->text(), "0%");
    // At value 0 the bar still has its default text, so the template can be checked only once it
    // has moved. The request to start must not have gone out by then.
    ASSERT_TRUE(WizardSpinUntil([&] { return countdown->value() > 0; }));
    EXPECT_EQ(countdown->text(), "Heading calibration will begin in 1 seconds");
    EXPECT_EQ(rig.calibrationStarts, 0);
    ASSERT_TRUE(WizardSpinUntil([&] { return rig.calibrationStarts == 1; }));
    EXPECT_EQ(countdown->text(), "Heading calibration will begin in 0 seconds");

    // The start signal only asks for calibration; the page waits for the status word to report it.
    rig.Gams(0x100);
    EXPECT_EQ(rig.Page(), "calibratingPage");
    rig.Gams(0x001);
    rig.Setup(rig.calibrated, 1.5f);
    rig.Gams(0x042);
    ASSERT_TRUE(WizardSpinUntil([&] { return rig.Page() == "calibrationCompletePage"; }));
    EXPECT_EQ(rig.Text("calibrationCompletedLabel"), "Heading Alignment Ready Offline");
    // The vector is 1.5, 0.125, -0.25, so forward is 1.50 and starboard, an exact tie at two
    // decimals, is shown as 0.13. The previous separation is the 1.0 given to the manager.
    EXPECT_EQ(rig.Text("messageLabel"),
              "<p>Updated values (m):</p><ul><li>Stbd: 0.13</li><li>Fwd: 1.50</li><li>Down: -0.25</li>"
              "<li>Separation: 1.50</li></ul><p>Previous values (m):</p><ul><li>Stbd: 0.00</li><li>Fwd: 1.00</li>"
              "<li>Down: 0.00</li><li>Separation: 1.00</li></ul>");

    rig.Click("commitButton");
    EXPECT_TRUE(rig.wizard->IsClosing());
    EXPECT_FALSE(rig.wizard->isEnabled()) << "disabled at once";
    EXPECT_EQ(rig.wizard->windowTitle(), kTitle + " - Committing...");
    ASSERT_EQ(rig.commits.size(), 1u);
    EXPECT_EQ(rig.commits[0], rig.calibrated);
    // Still on screen although disabled and closing; the spin below allows 5 s, enough for the
    // delayed close.
    EXPECT_TRUE(rig.wizard->isVisible());
    ASSERT_TRUE(rig.Closed());
}

// Cancel on each page that has one; the restore's outcome arrives as a later state.
TEST(AliCaliWizard, CancelOnEachPage)
{
    // `reach` drives a fresh rig to `page`; `initiated` tells whether the process had begun, in
    // which case cancelling must first restore the old alignment.
    struct Case {
        const char* page;
        std::function<void(WizardRig&)> reach;
        const char* button;
        bool initiated;
    };
    const std::vector<Case> cases = {
        {"introPage", [](WizardRig&) {}, "cancelButton", false},
        {"prepareForCalibrationPage", [](WizardRig& r) { r.ToPreAlignment(); }, "cancelButton_2", true},
        {"readyToCalibratePage", [](WizardRig& r) { r.ToReady(); }, "cancelButton_3", true},
        {"calibratingPage",
         [](WizardRig& r) {
             r.ToCalibrating();
             r.Gams(0x008);  // the POS calibrates: it is told to stop first
         },
         "cancelCalibrationButton", true},
        {"calibrationCompletePage", [](WizardRig& r) { r.ToComplete(); }, "cancelButton_4", true},
        {"errorPage",
         [](WizardRig& r) {
             r.ToPreAlignment();
             r.man->OnCalibrationError("POS MV refused");
         },
         "closeButton", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        WizardRig rig;
        c.reach(rig);
        // An assertion here leaves the whole test, so the remaining pages are not tried after a
        // failure.
        ASSERT_EQ(rig.Page(), c.page);
        rig.Click(c.button);
        if (!c.initiated) {
            EXPECT_TRUE(rig.wizard->IsClosing());
            EXPECT_FALSE(rig.wizard->isVisible()) << "nothing to restore: closed at once";
            EXPECT_TRUE(rig.commits.empty());
            continue;
        }
        EXPECT_EQ(rig.wizard->windowTitle(), kTitle + " - Cancelling...");
        EXPECT_EQ(rig.Text("calibratingStatusLabel"), "Cancelling...");
        EXPECT_EQ(rig.wizard->cursor().shape(), Qt::WaitCursor);
        rig.Click(c.button);  // the manager is cancelling now: ignored
        EXPECT_EQ(rig.wizard->windowTitle(), kTitle + " - Cancelling...") << "the suffix once";
        // When the POS was calibrating, the restore is requested only after it confirms the stop;
        // in the other cases it has gone out already. The single commit below holds for both, and
        // shows that the second click asked for nothing more.
        if (rig.calibrationCancels > 0)
            rig.man->OnCalibrationCancelled();  // the POS stopped its calibration
        ASSERT_EQ(rig.commits.size(), 1u);
        EXPECT_EQ(rig.commits[0], rig.initial);
        // Reporting the initial offsets and separation back is what confirms the restore.
        rig.Setup(rig.initial, 1.0f);
        EXPECT_EQ(rig.Page(), "cancellationConfirmationPage");
        EXPECT_EQ(rig.wizard->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(rig.wizard->IsClosing());
        EXPECT_FALSE(rig.wizard->isEnabled());
        EXPECT_TRUE(rig.wizard->isVisible()) << "closes 2 s later";
    }
}

TEST(AliCaliWizard, AFailedRestoreOffersRetryAndDiscard)
{
    auto intervals = WizardRig::Quiet();
    // Only the restore wait is shortened: with no set-up fed back, it runs out and the failure
    // page appears.
    intervals.restoreMs = 20;
    for (const char* choice : {"retryRestorePreviousValuesButton", "discardPreviousValuesButton"}) {
        SCOPED_TRACE(choice);
        WizardRig rig(intervals);
        rig.ToPreAlignment();
        rig.Click("cancelButton_2");
        ASSERT_TRUE(WizardSpinUntil([&] { return rig.Page() == "cancellationFailedPage"; }));
        EXPECT_FALSE(rig.wizard->IsClosing());
        rig.Click(choice);
        if (QString(choice) == "discardPreviousValuesButton") {
            EXPECT_TRUE(rig.wizard->IsClosing());
            EXPECT_FALSE(rig.wizard->isVisible()) << "closed at once, the POS keeps what it holds";
            // Still the one request from the cancel click; discarding sends nothing.
            EXPECT_EQ(rig.commits.size(), 1u);
            continue;
        }
        EXPECT_EQ(rig.commits.size(), 2u) << "the restore requested again";
        // Fed straight after the retry, with no spin between, so that the 20 ms wait does not run
        // out first.
        rig.Setup(rig.initial, 1.0f);
        EXPECT_EQ(rig.Page(), "cancellationConfirmationPage");
        ASSERT_TRUE(rig.Closed());
    }
}

TEST(AliCaliWizard, EscapeAsksOnlyWhenTheManagerCanCancel)
{
    {
        SCOPED_TRACE("initialising: not cancellable");
        WizardRig rig;
        rig.Click("startButton");
        ASSERT_FALSE(rig.man->IsCancellable());
        QuestionWatch watch(QMessageBox::Yes);
        QTest::keyClick(rig.wizard.get(), Qt::Key_Escape);
        // Gives the watch's timer its turn while the watch is alive. Without this, `asked` would
        // be false even if a box were due, and the timer could fire on a dead object.
        QCoreApplication::processEvents();
        EXPECT_FALSE(watch.asked);
        EXPECT_TRUE(rig.wizard->isVisible());
        EXPECT_EQ(rig.wizard->windowTitle(), kTitle);
    }
    {
        SCOPED_TRACE("pre-alignment: No keeps everything, Yes cancels");
        WizardRig rig;
        rig.ToPreAlignment();
        {
            // Each watch answers one key press, so the No and the Yes get their own scope.
            QuestionWatch watch(QMessageBox::No);
            QTest::keyClick(rig.wizard.get(), Qt::Key_Escape);
            EXPECT_TRUE(watch.asked);
            EXPECT_EQ(watch.title, "Confirm cancellation");
            EXPECT_EQ(watch.text, "Are you sure you want to cancel and restore previous alignment?");
            EXPECT_TRUE(watch.noDefault);
        }
        EXPECT_TRUE(rig.wizard->isVisible());
        EXPECT_EQ(rig.wizard->windowTitle(), kTitle);
        EXPECT_TRUE(rig.commits.empty());
        {
            QuestionWatch watch(QMessageBox::Yes);
            QTest::keyClick(rig.wizard.get(), Qt::Key_Escape);
            EXPECT_TRUE(watch.asked);
        }
        // Yes takes the same path as the cancel button: one restore is requested and the wizard
        // stays up until the POS answers.
        EXPECT_EQ(rig.wizard->windowTitle(), kTitle + " - Cancelling...");
        EXPECT_EQ(rig.commits.size(), 1u);
        EXPECT_TRUE(rig.wizard->isVisible());
    }
    {
        SCOPED_TRACE("intro: Yes closes at once");
        WizardRig rig;
        QuestionWatch watch(QMessageBox::Yes);
        QTest::keyClick(rig.wizard.get(), Qt::Key_Escape);
        EXPECT_TRUE(watch.asked);
        EXPECT_FALSE(rig.wizard->isVisible());
    }
}

// State records as the manager hands them over, applied in order to one wizard: the page each
// selects and the labels it fills.
TEST(AliCaliWizard, StateRecordsAgainstPagesAndLabels)
{
    WizardRig rig;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // `fill` changes only the fields the row is about; `check` may be empty when the page alone
    // matters.
    struct Row {
        const char* what;
        std::function<void(AliCaliState&)> fill;
        const char* page;
        std::function<void(WizardRig&)> check;
    };
    // The order counts, because the rows share one wizard and one record. The progress rows, for
    // instance, name no page and rely on page 3 set earlier, and the 0x30 row expects the label
    // left by 0x50.
    const std::vector<Row> rows = {
        {"page 0 changes texts only",
         [](AliCaliState& s) {
             s.rmsIncreasing = true;
             s.warningText = "rising";
             s.failureText = "broken";
             s.headingRms = 1.5;
         },
         "introPage",
         [](WizardRig& r) {
             EXPECT_EQ(r.Text("warningMessageLabel"), "rising");
             // Also visible on the pre-alignment page in the whole run, so this label does not sit
             // inside a single page.
             EXPECT_TRUE(r.Get<QLabel>("warningMessageLabel")->isVisible());
             EXPECT_EQ(r.Text("errorMessageLabel"), "broken");
             EXPECT_EQ(r.Text("rmsValueLabel_2"), "1.500°");
             EXPECT_EQ(r.wizard->cursor().shape(), Qt::WaitCursor) << "the cursor stays";
         }},
        {"page 3, RMS and progress", [](AliCaliState& s) { s.page = 3; s.headingRms = 0.12345; s.progress = 42; },
         "prepareForCalibrationPage",
         [](WizardRig& r) {
             EXPECT_EQ(r.Text("rmsValueLabel_11"), "0.123°");
             EXPECT_EQ(r.Get<QProgressBar>("headingRMSDecreaseProgressBar")->value(), 42);
             // The wait cursor set before the loop survived page 0; a real page change puts the
             // arrow back.
             EXPECT_EQ(r.wizard->cursor().shape(), Qt::ArrowCursor);
         }},
        {"the record's default RMS is not a number", [&](AliCaliState& s) { s.headingRms = nan; }, "prepareForCalibrationPage",
         [](WizardRig& r) { EXPECT_EQ(r.Text("rmsValueLabel"), "N/A°"); }},
        {"progress below 0", [](AliCaliState& s) { s.progress = -39; }, "prepareForCalibrationPage",
         [](WizardRig& r) { EXPECT_EQ(r.Get<QProgressBar>("headingRMSDecreaseProgressBar")->value(), 0); }},
        {"progress above 100", [](AliCaliState& s) { s.progress = 250; }, "prepareForCalibrationPage",
         [](WizardRig& r) { EXPECT_EQ(r.Get<QProgressBar>("headingRMSDecreaseProgressBar")->value(), 100); }},
        {"page 6", [](AliCaliState& s) { s.page = 6; }, "errorPage", {}},
        {"a value outside 1..9 keeps the page", [](AliCaliState& s) { s.page = 10; }, "errorPage", {}},
        {"page 7, heading online", [](AliCaliState& s) { s.page = 7; s.gamsStatus = 0x70; }, "calibrationCompletePage",
         [](WizardRig& r) { EXPECT_EQ(r.Text("calibrationCompletedLabel"), "Heading Alignment Online"); }},
        {"ready online", [](AliCaliState& s) { s.gamsStatus = 0x50; }, "calibrationCompletePage",
         [](WizardRig& r) { EXPECT_EQ(r.Text("calibrationCompletedLabel"), "Heading Alignment Ready Online"); }},
        {"0x30 has no heading: the previous stays", [](AliCaliState& s) { s.gamsStatus = 0x30; },
         "calibrationCompletePage",
         [](WizardRig& r) { EXPECT_EQ(r.Text("calibrationCompletedLabel"), "Heading Alignment Ready Online"); }},
        {"page 5", [](AliCaliState& s) { s.page = 5; }, "calibratingPage", {}},
        {"page 9", [](AliCaliState& s) { s.page = 9; }, "cancellationFailedPage", {}},
        {"page 1", [](AliCaliState& s) { s.page = 1; }, "introPage", {}},
        {"page 2", [](AliCaliState& s) { s.page = 2; }, "initializingPage", {}},
        {"page 4 starts the countdown", [](AliCaliState& s) { s.page = 4; }, "readyToCalibratePage",
         [](WizardRig& r) { EXPECT_TRUE(r.Get<TimedProgressBar>("countdownProgressBar")->IsRunning()); }},
        {"page 4 again leaves it running", [](AliCaliState& s) { s.page = 4; }, "readyToCalibratePage",
         [](WizardRig& r) {
             auto* bar = r.Get<TimedProgressBar>("countdownProgressBar");
             EXPECT_TRUE(bar->IsRunning());
             EXPECT_GT(bar->RemainingSeconds(), 0.0);
         }},
        {"page 8 with the process initiated", [](AliCaliState& s) { s.page = 8; s.processInitiated = true; },
         "cancellationConfirmationPage",
         [](WizardRig& r) {
             // An initiated process delays the close, so the confirmation can be read. The flag
             // would carry over, which is why the next row clears it. That row hides the wizard
             // and has to stay last.
             EXPECT_TRUE(r.wizard->IsClosing());
             EXPECT_TRUE(r.wizard->isVisible());
             EXPECT_FALSE(r.wizard->isEnabled());
         }},
        {"page 8 without: at once", [](AliCaliState& s) { s.page = 8; s.processInitiated = false; },
         "cancellationConfirmationPage", [](WizardRig& r) { EXPECT_FALSE(r.wizard->isVisible()); }},
    };
    AliCaliState state;
    rig.wizard->setCursor(Qt::WaitCursor);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Page 0 means keep the current page; the other fields carry over from row to row.
        state.page = 0;
        row.fill(state);
        // Emitted on the manager's behalf, so the wizard sees records without the manager's own
        // state changing. The pointer is to a local that the next row rewrites.
        emit rig.man->StateChanged(&state);
        EXPECT_EQ(rig.Page(), row.page);
        if (row.check)
            row.check(rig);
    }
}
