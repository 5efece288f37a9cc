// The view field panel against the recording stand-in of the selected bathymetric facade: the
// gate limits the state gives the sliders (metric and imperial), the gate mode shown without
// being sent back, and what each operator action sends, in metres and degrees.

#include "BathyPanelFixture.h"

#include "SettingsPanelControls/BathyPanelsCreator.h"
#include "SettingsPanelControls/ViewField.h"

#include <QRadioButton>
#include <QSlider>

using namespace zelk_gui_facade;

namespace {

// The one number of a call's text, "ChangeLowerFilter(4.99872)" -> 4.99872.
double Argument(const std::string& call)
{
    const size_t open = call.find('(');
    return open == std::string::npos ? -1 : std::stod(call.substr(open + 1));
}

// One allowed value deeper on a gate slider (its arrow keys go towards the surface).
void StepDeeper(EditableDoubleSlider* slider)
{
    slider->SetInputMethod(false);
    QTest::keyClick(slider->findChild<QSlider*>(QStringLiteral("pSlider")), Qt::Key_Down);
    slider->SetInputMethod(true);
}

class ViewFieldTest : public BathyPanelFixture<ViewField> {
protected:
    static BathyState Connected()
    {
        BathyState s;
        s.controlsEnabled = true;
        s.guiGateMode = 0;
        s.openingAngle = 120;
        s.maxOpeningAngle = 160;
        s.direction = 0;
        s.bandWeight = 1;
        s.gateStart = 10;
        s.gateStop = 80;
        s.modelValueA = 1200;
        return s;
    }
    EditableDoubleSlider* Upper() const { return Slider("upperDepthControl"); }
    EditableDoubleSlider* Lower() const { return Slider("lowerDepthControl"); }
};

const char* const kViewFieldControls[] = {"rangeRadioButton", "depthRadioButton", "mixedRadioButton",  "upperDepthControl",
                                 "lowerDepthControl", "swathControl",    "directionControl", "followBottomCheckBox"};

TEST_F(ViewFieldTest, DisabledWithTheFormsLimitsUntilTheFirstState)
{
    for (const char* control : kViewFieldControls)
        EXPECT_FALSE(Usable(control)) << control;
    EXPECT_EQ(Upper()->GetMinimum(), 0);
    EXPECT_EQ(Upper()->GetMaximum(), 599);
    EXPECT_EQ(Lower()->GetMinimum(), 1);
    EXPECT_EQ(Lower()->GetMaximum(), 600);
    EXPECT_EQ(SpinOf(Upper())->suffix(), " m");

    // Other bits read nothing (the cursor read-out sends them many times a second).
    facade->bathy->state = Connected();
    emit facade->bathy->BathyChanged(BathyHint(BathyHint::CursorChanged | BathyHint::S7kChanged));
    emit facade->bathy->OptionsChanged(OptionsHint(0x2));
    EXPECT_EQ(facade->bathy->reads, 0);
    EXPECT_FALSE(Usable("upperDepthControl"));

    Show(Connected());
    for (const char* control : kViewFieldControls)
        EXPECT_TRUE(Usable(control)) << control;
    BathyState off = Connected();
    off.controlsEnabled = false;
    Show(off);
    for (const char* control : kViewFieldControls)
        EXPECT_FALSE(Usable(control)) << control;
    EXPECT_EQ(std::string(viewFieldPanelKey), "view_field");
    EXPECT_EQ(std::string(viewFieldPanelTitle), "View");
}

TEST_F(ViewFieldTest, GatesLimitEachOtherAndTheModelsRange)
{
    const struct {
        double upper, lower, maxRange;
        double upperMax, lowerMin, lowerMax;
    } cases[] = {
        {10, 80, 1200, 80, 10, 1200},
        {10, 1500, 1200, 1200, 10, 1200},  // a lower gate past the model's range
        {0, 5, 600, 5, 0, 600},  // after narrower limits: the gate is not left clamped to them
    };
    for (const auto& c : cases) {
        BathyState s = Connected();
        s.gateStart = c.upper;
        s.gateStop = c.lower;
        s.modelValueA = c.maxRange;
        Show(s);
        SCOPED_TRACE(c.lower);
        EXPECT_EQ(Upper()->GetMinimum(), 0);
        EXPECT_EQ(Upper()->GetMaximum(), c.upperMax);
        EXPECT_EQ(Lower()->GetMinimum(), c.lowerMin);
        EXPECT_EQ(Lower()->GetMaximum(), c.lowerMax);
        EXPECT_EQ(Upper()->GetValue(), c.upper);
        EXPECT_EQ(Lower()->GetValue(), std::min(c.lower, c.lowerMax));  // clamped, not reported
    }

    // Past the list's 600 m the lower gate goes on in 200 m steps to the model's range.
    BathyState s = Connected();
    s.gateStop = 600;
    Show(s);
    for (const char* sent : {"ChangeLowerFilter(800)", "ChangeLowerFilter(1000)", "ChangeLowerFilter(1200)"}) {
        StepDeeper(Lower());
        EXPECT_EQ(SentOnce(1), sent);
    }

    // An upper gate typed past the lower gate is held to it on Enter, and what is sent is what
    // shows.
    Show(Connected());
    TypeValue(Upper(), "95");
    EXPECT_EQ(SentOnce(1), "ChangeUpperFilter(80)");
    EXPECT_EQ(Upper()->GetValue(), 80);
}

TEST_F(ViewFieldTest, ImperialUnitsShowFeetAndSendMetres)
{
    BathyState s = Connected();
    s.gateStart = 3;
    s.gateStop = 4;
    s.modelValueA = 600;
    facade->bathy->state = s;
    facade->bathy->AnnounceOptions(false);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(SpinOf(Upper())->suffix(), " ft");
    EXPECT_EQ(SpinOf(Lower())->suffix(), " ft");
    EXPECT_DOUBLE_EQ(Lower()->GetMaximum(), 1968.5);  // 600 m at one decimal
    EXPECT_DOUBLE_EQ(Upper()->GetValue(), 9.8);

    // The listed metre values converted: 5 m is the next one deeper than 4 m (shown to 0.1 ft).
    StepDeeper(Lower());
    EXPECT_NEAR(Argument(SentOnce(1)), 16.4 * 0.3048, 1e-9);
    // And the converted 600 m is the last one: no further step.
    s.gateStop = 400;
    Show(s);
    for (int step = 0; step < 2; ++step) {
        StepDeeper(Lower());
        const std::string sent = SentOnce(1);
        EXPECT_EQ(sent.rfind("ChangeLowerFilter(", 0), 0u) << sent;
        EXPECT_NEAR(Argument(sent), 1968.5 * 0.3048, 1e-9) << step;
    }

    TypeValue(Upper(), "10");
    EXPECT_EQ(SentOnce(1), "ChangeUpperFilter(3.048)");

    // Back to metric: the state shows in metres again.
    facade->bathy->AnnounceOptions(true);
    EXPECT_EQ(SpinOf(Upper())->suffix(), " m");
    EXPECT_EQ(Upper()->GetValue(), 3);
    EXPECT_EQ(Lower()->GetMaximum(), 600);
}

TEST_F(ViewFieldTest, GateModeFromTheFacadeIsShownNotSentBack)
{
    for (int mode : {1, 2, 0, 2}) {
        BathyState s = Connected();
        s.guiGateMode = mode;
        Show(s);  // checks that the refresh sent nothing
        const char* buttons[] = {"rangeRadioButton", "depthRadioButton", "mixedRadioButton"};
        EXPECT_TRUE(Get<QRadioButton>(buttons[mode])->isChecked()) << mode;
    }
    // The operator's choice is sent once.
    Get<QRadioButton>("depthRadioButton")->click();
    EXPECT_EQ(Sent(), "ChangeGateMode(1)");
    // Disconnected: nothing can be chosen.
    BathyState off = Connected();
    off.controlsEnabled = false;
    Show(off);
    Get<QRadioButton>("mixedRadioButton")->click();
    EXPECT_EQ(Sent(), "");
}

TEST_F(ViewFieldTest, OperatorChangesReachTheFacade)
{
    Show(Connected());
    EXPECT_EQ(Slider("swathControl")->GetMaximum(), 160);
    EXPECT_EQ(Slider("swathControl")->GetValue(), 120);
    TypeValue(Slider("swathControl"), "90");
    EXPECT_EQ(SentOnce(1), "ChangeOpeningAngle(90)");
    TypeValue(Slider("directionControl"), "-12.5");
    EXPECT_EQ(SentOnce(1), "ChangeDirection(-12.5)");
    TypeValue(Lower(), "55.5");
    EXPECT_EQ(SentOnce(1), "ChangeLowerFilter(55.5)");
    Box("followBottomCheckBox")->click();
    EXPECT_EQ(Sent(), "ChangeFollowingBottom(1)");

    BathyState s = Connected();
    s.followingBottom = true;
    s.direction = 20;
    s.bandWeight = 0;  // not steerable
    Show(s);
    EXPECT_TRUE(Box("followBottomCheckBox")->isChecked());
    EXPECT_EQ(Slider("directionControl")->GetValue(), 20);
    EXPECT_FALSE(Usable("directionControl"));
    EXPECT_TRUE(Usable("swathControl"));
}

TEST_F(ViewFieldTest, GoneFacadeIsNotCalled)
{
    Show(Connected());
    std::weak_ptr<panel_doubles::RecordingBathy> gone = facade->bathy;
    facade.reset();
    ASSERT_TRUE(gone.expired());
    Box("followBottomCheckBox")->click();
    EXPECT_TRUE(Box("followBottomCheckBox")->isChecked());
    // Nor refreshed: a new state of another facade object does not reach the panel.
    EXPECT_TRUE(Usable("swathControl"));
}

}  // namespace
