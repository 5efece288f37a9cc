// The offsets editor (load and read back, folding, positive z) and the timed progress bar.

#include "CustomControls/OffsetsEdit.h"
#include "CustomControls/TimedProgressBar.h"
#include "GuiApplication.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks the OffsetsEdit editor and the TimedProgressBar, which share only the need for a GUI
// application. The editor is filled from an OffsetsEditConfig, read back through GetOffsets, and
// its inner widgets are found by object name, so renaming "xValue", "zValue" or "content" breaks
// these tests. The bar is mostly stepped by hand through TickedBar, which makes the counts exact,
// and once left to its real timer.
class Offsets : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

TEST_F(Offsets, LoadsLimitsBeforeValuesAndReadsThemBack)
{
    OffsetsEdit edit;
    OffsetsEditConfig config(-0.5, 0.25, 3.0, true, true);
    config.xLabel = QStringLiteral("Roll");
    config.zLimits.maximum = 5.0;
    // The number of decimals travels as a double and is cut, not rounded: 2.9 reads back as 2.
    config.zLimits.decimals = 2.9;
    config.zLimits.suffix = QStringLiteral("°");
    edit.SetOffsets(config);
    auto* x = edit.findChild<QDoubleSpinBox*>(QStringLiteral("xValue"));
    EXPECT_EQ(x->text(), QStringLiteral("-0.500m"));
    // A value outside the default range survives because the range comes first.
    const OffsetsEditConfig back = edit.GetOffsets();
    EXPECT_EQ(back.xLabel, QStringLiteral("Roll"));
    EXPECT_EQ(back.yLabel, QStringLiteral("+Stbd"));
    EXPECT_DOUBLE_EQ(back.x, -0.5);
    EXPECT_DOUBLE_EQ(back.z, 3.0);
    EXPECT_DOUBLE_EQ(back.xLimits.minimum, -1.0);
    EXPECT_DOUBLE_EQ(back.xLimits.maximum, 1.0);
    EXPECT_DOUBLE_EQ(back.xLimits.step, 0.01);
    EXPECT_DOUBLE_EQ(back.xLimits.decimals, 3.0);
    EXPECT_DOUBLE_EQ(back.zLimits.decimals, 2.0);
    EXPECT_EQ(back.zLimits.suffix, QStringLiteral("°"));
    EXPECT_TRUE(back.expanded);
    EXPECT_TRUE(back.enabled);
}

TEST_F(Offsets, FoldedDisabledContentShowsDisabledWhenOpened)
{
    OffsetsEdit edit;
    // isVisible is true only when the parents are shown too; without this the folded check below
    // would pass for the wrong reason.
    edit.show();
    edit.SetOffsets(OffsetsEditConfig(0.0, 0.0, 0.0, false, false));
    auto* content = edit.findChild<QFrame*>(QStringLiteral("content"));
    EXPECT_FALSE(content->isVisible());
    edit.setChecked(true);
    EXPECT_TRUE(content->isVisible());
    // Opening only unfolds: the content stays disabled because the configuration said so.
    EXPECT_FALSE(content->isEnabled());
    EXPECT_FALSE(edit.GetOffsets().enabled);
}

TEST_F(Offsets, PositiveZIsAnnouncedOnlyWhileTheCheckIsOn)
{
    OffsetsEdit edit;
    edit.SetOffsets(OffsetsEditConfig(0.0, 0.0, -0.2, true, true));
    QSignalSpy spy(&edit, &OffsetsEdit::PositiveZ);
    auto* z = edit.findChild<QDoubleSpinBox*>(QStringLiteral("zValue"));
    z->setValue(0.1);
    EXPECT_EQ(spy.count(), 0);
    edit.EnablePositiveZCheck(true);
    // Starting from 0.1, each value is a real change, which QDoubleSpinBox needs to signal at all.
    // 0.0 and -0.3 are not positive, so only the last one counts; switching the check on over 0.1
    // announced nothing.
    for (double value : {0.0, -0.3, 0.1})
        z->setValue(value);
    EXPECT_EQ(spy.count(), 1);
    edit.EnablePositiveZCheck(false);
    z->setValue(0.2);
    EXPECT_EQ(spy.count(), 1);
}

// Ticks by hand, as the bar's own timer would.
class TickedBar : public TimedProgressBar {
public:
    using TimedProgressBar::TimedProgressBar;
    // Calls timerEvent directly with the bar's own timer id, so a step needs neither an event loop
    // nor any waiting.
    void Tick()
    {
        QTimerEvent event(TimerId());
        timerEvent(&event);
    }
};

TEST_F(Offsets, TimedBarCountsDownOnceAndCompletesOnce)
{
    TickedBar bar;
    bar.SetFormat(QStringLiteral("Heading calibration will begin in %1 seconds"));
    QSignalSpy done(&bar, &TimedProgressBar::Completed);
    // Each tick counts as one second here: after 1 of 10 the bar stands at 10 with 9 seconds left,
    // and nine more bring it to 100 and 0.
    bar.Start(10.0);
    EXPECT_TRUE(bar.IsRunning());
    bar.Tick();
    EXPECT_EQ(bar.value(), 10);
    EXPECT_EQ(bar.text(), QStringLiteral("Heading calibration will begin in 9 seconds"));
    for (int i = 0; i < 9; ++i)
        bar.Tick();
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(bar.text(), QStringLiteral("Heading calibration will begin in 0 seconds"));
    EXPECT_EQ(done.count(), 1);
    bar.Start(5.0);  // a bar counts down once
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(done.count(), 1);
}

TEST_F(Offsets, TimedBarWithoutATimeToRunCompletesAtTheFirstTickShowingTheEnd)
{
    // 0.5 is used up within the first tick, and NaN compares false with every number, so a plain
    // "not above zero" comparison would not catch it.
    for (double seconds : {0.0, 0.5, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        TickedBar bar;
        bar.SetFormat(QStringLiteral("%1 s"));
        QSignalSpy done(&bar, &TimedProgressBar::Completed);
        bar.Start(seconds);
        bar.Tick();
        EXPECT_EQ(bar.value(), 100) << seconds;
        EXPECT_EQ(bar.text(), QStringLiteral("0 s")) << seconds;
        EXPECT_EQ(done.count(), 1) << seconds;
    }
}

TEST_F(Offsets, TimedBarRunsOnItsOwnTimer)
{
    TimedProgressBar bar(nullptr, 10);
    QSignalSpy done(&bar, &TimedProgressBar::Completed);
    bar.Start(0.03);
    // wait runs an event loop in which the timer can fire and returns as soon as Completed
    // arrives; 5000 ms is only the upper limit.
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(done.count(), 1);
}

}  // namespace
