// The panel's choice of bar without a head: the empty stack before the first change, the hint
// bits it ignores, the default bathymetric bar, and the refused mode.

#include "BarsFixture.h"

#include "support/LogCapture.h"

using namespace zelk_gui_facade;

namespace {

using PanelWithoutHead = bartest::PanelFixture;

TEST_F(PanelWithoutHead, StartsEmptyIgnoresOtherBitsAndShowsTheBathymetricBarByDefault)
{
    auto* stack = panel->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->count(), 0);
    EXPECT_EQ(panel->layout()->contentsMargins(), QMargins(5, 15, 5, 10));

    for (uint64_t bits : {uint64_t(0x2), uint64_t(0x4), uint64_t(0x6)}) {
        emit veduru->VeduruChanged(VeduruHint(bits));
        EXPECT_EQ(stack->count(), 0) << bits;
    }
    // Closing everything announces bit 0x1: the default protege is bathymetric.
    veduru->CloseAll();
    ASSERT_EQ(stack->count(), 1);
    auto* bathy = qobject_cast<BathySonarControlsView*>(stack->currentWidget());
    ASSERT_NE(bathy, nullptr);
    EXPECT_EQ(bathy->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_FALSE(bathy->styleSheet().isEmpty());
    EXPECT_EQ(bathy->minimumSizeHint(), QSize(0, 0));
    // No sonar: the start state.
    EXPECT_FALSE(bartest::Child<QPushButton>(bathy, "pRecordButton")->isEnabled());
    EXPECT_FALSE(bartest::Child<EditableDoubleSlider>(bathy, "BrightnessControl")->isEnabled());
    EXPECT_TRUE(bartest::Child<QPushButton>(bathy, "pSettingsToggleButton")->isChecked());
    EXPECT_TRUE(bartest::Child<QPushButton>(bathy, "pINSSettingsToggleButton")->isHidden());
    EXPECT_TRUE(bartest::Child<EditableDoubleSlider>(bathy, "ContrastControl")->isHidden());

    // A mode nobody knows: logged, and the page stays.
    LogCapture log("BottomPanel");
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "_ShowPanel", Q_ARG(int, 3)));
    EXPECT_TRUE(log.Has("Unknown Sonar Type .. cannot choose panel"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().front().priority, log4cpp::Priority::ERROR);
    EXPECT_EQ(stack->currentWidget(), bathy);
    EXPECT_EQ(stack->count(), 1);

    // The facade gone: nothing is chosen or made.
    veduru.reset();
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "_ShowPanel", Q_ARG(int, 2)));
    EXPECT_EQ(stack->count(), 1);
}

}  // namespace
