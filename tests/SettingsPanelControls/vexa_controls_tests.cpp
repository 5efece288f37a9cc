// The Vexa rows of the transmit pulse panel against the recording stand-in facade: which rows a
// state shows, the limits of direction and opening, the display angle's steps, the scan pattern
// kept while scanning is off, and what each operator action sends.

#include "TxPulseFixture.h"

#include <QDoubleSpinBox>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

using VexaControlsTest = TxPulseFixture;

// Labels and controls that come and go together with vexaPresent. The beam width row is left out
// because modelKind also decides over it.
const char* const kVexaRows[] = {"scanningLabel",     "scanningCheckBox",         "beamsLabel",
                                 "beamsDoubleSlider", "directionLabel",           "directionDoubleSlider",
                                 "openingAngleLabel", "openingAngleDoubleSlider", "displayAllLabel",
                                 "displayAllCheckBox", "displayBeamLabel",        "displayAngleDoubleSlider"};

TEST_F(VexaControlsTest, RowsFollowTheModuleAndTheBeamWidthChoice)
{
    TXState s = Connected();
    Show(s);
    for (const char* row : kVexaRows)
        EXPECT_TRUE(Shown(row)) << row;
    EXPECT_TRUE(Shown("beamWidthComboBox"));
    EXPECT_EQ(Combo("beamWidthComboBox")->currentText(), "Wide Beam");

    // Takes away the beam width row alone; the scan rows do not depend on this value.
    s.modelKind = 0;
    Show(s);
    for (const char* row : kVexaRows)
        EXPECT_TRUE(Shown(row)) << row;
    EXPECT_FALSE(Shown("beamWidthComboBox"));
    EXPECT_FALSE(Shown("beamWidthLabel"));

    s.vexaPresent = false;
    // With "display all" off, the angle row would be usable if the module were present. Its being
    // unusable below is then due to the missing module. The Sent() that follows discards what this
    // toggle sent.
    Get<QCheckBox>("displayAllCheckBox")->setChecked(false);
    Sent();
    Show(s);
    for (const char* row : kVexaRows)
        EXPECT_FALSE(Shown(row)) << row;
    EXPECT_FALSE(Usable("displayAngleDoubleSlider"));
    EXPECT_FALSE(Usable("displayBeamLabel"));
}

// Two state values act on one check box: pitchCompensationOff decides whether it can be clicked,
// vexaActive whether it is checked. Locked, it still shows that scanning runs.
TEST_F(VexaControlsTest, PitchStabilisationLocksScanning)
{
    TXState s = Connected();
    s.pitchCompensationOff = false;
    Show(s);
    auto* scanning = Get<QCheckBox>("scanningCheckBox");
    EXPECT_FALSE(scanning->isEnabled());
    EXPECT_EQ(scanning->toolTip(), "Pitch Stab in use");
    EXPECT_TRUE(scanning->isChecked());
    s.pitchCompensationOff = true;
    s.vexaActive = false;
    Show(s);
    EXPECT_TRUE(scanning->isEnabled());
    EXPECT_EQ(scanning->toolTip(), "");
    EXPECT_FALSE(scanning->isChecked());
    for (const char* slider : {"beamsDoubleSlider", "directionDoubleSlider", "openingAngleDoubleSlider"})
        EXPECT_FALSE(Usable(slider)) << slider;
}

// The pattern must fit into the sector. For sector 120, opening 40 and direction 10, the direction
// may go to (120 - 40) / 2 = 40 either way and the opening to 120 - 2 * 10 = 100.
TEST_F(VexaControlsTest, SectorLimitsDirectionAndOpening)
{
    const struct {
        double sector, opening, direction;
        double directionLimit, openingLimit;
    } cases[] = {
        {120, 40, 10, 40, 100},
        {120, 100, 5, 10, 110},
        // The pattern fills the sector: nothing left, and the ranges do not turn over.
        {30, 40, 20, 5, 0},
        // No sector known (no option letter reads -1): the form's ±90 stay.
        {-1, 40, 10, 90, 90},
        {0, 40, 10, 90, 90},
    };
    for (const auto& c : cases) {
        Make(BathyPanelGroup);
        TXState s = Connected();
        s.modelOptionValue = c.sector;
        s.vexaOpeningAngle = c.opening;
        s.vexaDirection = c.direction;
        Show(s);
        EXPECT_EQ(Slider("directionDoubleSlider")->GetMaximum(), c.directionLimit) << c.sector;
        EXPECT_EQ(Slider("directionDoubleSlider")->GetMinimum(), -c.directionLimit) << c.sector;
        EXPECT_EQ(Slider("openingAngleDoubleSlider")->GetMaximum(), c.openingLimit) << c.sector;
        EXPECT_EQ(Slider("openingAngleDoubleSlider")->GetMinimum(), -c.openingLimit) << c.sector;
    }
}

// The angles run from direction - opening / 2 to direction + opening / 2, in steps of opening /
// (steps - 1). In the first case that is 10 - 20 = -10 to 30 by 40 / 4 = 10, and index 3 gives -10
// + 3 * 10 = 20.
TEST_F(VexaControlsTest, DisplayAngleStepsThroughThePattern)
{
    const struct {
        int steps;
        double direction, opening;
        int index;
        double minimum, maximum, step;
        int decimals;
        double value;
    } cases[] = {
        {5, 10, 40, 3, -10, 30, 10, 1, 20},
        {9, 0, 2, 0, -1, 1, 0.25, 2, -1},
        {9, 0, 2, 5, -1, 1, 0.25, 2, 0.25},
        // One step: it points at the direction; no step, finite values.
        {1, 7, 40, 0, -13, 27, 0, 1, 7},
        // No opening: one angle.
        {5, 3, 0, 2, 3, 3, 0, 0, 3},
    };
    for (const auto& c : cases) {
        TXState s = Connected();
        s.vexaBeamNumber = c.steps;
        s.vexaDirection = c.direction;
        s.vexaOpeningAngle = c.opening;
        s.txDisplayBeam = c.index;
        Show(s);
        const QDoubleSpinBox* spin = SpinOf(Slider("displayAngleDoubleSlider"));
        const std::string what = "steps " + std::to_string(c.steps) + " opening " + std::to_string(c.opening);
        EXPECT_EQ(spin->minimum(), c.minimum) << what;
        EXPECT_EQ(spin->maximum(), c.maximum) << what;
        EXPECT_EQ(spin->singleStep(), c.step) << what;
        EXPECT_EQ(spin->decimals(), c.decimals) << what;
        EXPECT_EQ(spin->value(), c.value) << what;
        // With one step the divisor steps - 1 is zero, so a plain division would give a value that
        // is not finite.
        EXPECT_TRUE(std::isfinite(Slider("displayAngleDoubleSlider")->GetValue())) << what;
    }
}

// Switching off sends a single stop command, and switching on sends the whole pattern again from
// what the panel kept.
TEST_F(VexaControlsTest, ScanningOffKeepsThePatternAndOnRestoresIt)
{
    TXState s = Connected();
    s.vexaBeamNumber = 8;
    s.vexaDirection = 12.5;
    s.vexaOpeningAngle = 30;
    s.txDisplayBeam = 0;
    Show(s);
    auto* displayAll = Get<QCheckBox>("displayAllCheckBox");
    EXPECT_FALSE(Usable("displayAngleDoubleSlider"));
    displayAll->click();
    EXPECT_EQ(Sent(), "SetVexaDisplayAllAngles(0)");
    EXPECT_TRUE(Usable("displayAngleDoubleSlider"));
    EXPECT_TRUE(Usable("displayBeamLabel"));
    // The pattern runs from -2.5 to 27.5 in steps of 30 / 7, so 5 is not one of its angles. It is
    // sent as typed, and comes back unrounded when scanning is switched on again.
    TypeValue(Slider("displayAngleDoubleSlider"), "5");
    EXPECT_EQ(SentOnce(1), "SetVexaDisplayAngle(5)");

    auto* scanning = Get<QCheckBox>("scanningCheckBox");
    scanning->click();
    EXPECT_EQ(Sent(), "StopVexaScanning()");
    scanning->click();
    EXPECT_EQ(Sent(), "SetVexaBeamNumber(8) | SetVexaDirection(12.5) | SetVexaOpeningAngle(30) | SetVexaDisplayAngle(5)");

    displayAll->click();
    EXPECT_EQ(Sent(), "SetVexaDisplayAllAngles(1)");
    EXPECT_FALSE(Usable("displayAngleDoubleSlider"));
}

// The first state has scanning off, so there is no pattern to restore and the panel's defaults go
// out.
TEST_F(VexaControlsTest, FirstSwitchOnSendsTheDefaultPattern)
{
    TXState s = Connected();
    s.vexaActive = false;
    Show(s);
    Get<QCheckBox>("scanningCheckBox")->click();
    EXPECT_EQ(Sent(), "SetVexaBeamNumber(20) | SetVexaDirection(0) | SetVexaOpeningAngle(20) | SetVexaDisplayAngle(0)");
}

TEST_F(VexaControlsTest, PatternSentAtSwitchOnStaysWithinTheModule)
{
    // A 5° module: the default 20° opening is held to 5°, also when kept over a switch-off.
    TXState s = Connected();
    s.modelOptionValue = 5;
    s.vexaActive = false;
    Show(s);
    auto* scanning = Get<QCheckBox>("scanningCheckBox");
    scanning->click();
    EXPECT_EQ(Sent(), "SetVexaBeamNumber(20) | SetVexaDirection(0) | SetVexaOpeningAngle(5) | SetVexaDisplayAngle(0)");
    // Plays the facade's answer to the click: scanning on, with the pattern just sent. The display
    // angle then comes from the state's beam: -2.5 + 2 * 5 / 19 = -1.97.
    s.vexaActive = true;
    s.vexaBeamNumber = 20;
    s.vexaOpeningAngle = 5;
    s.vexaDirection = 0;
    Show(s);
    scanning->click();
    EXPECT_EQ(Sent(), "StopVexaScanning()");
    scanning->click();
    // The display angle kept is the one shown: beam 2 of 20 across the 5°.
    EXPECT_EQ(Sent(),
              "SetVexaBeamNumber(20) | SetVexaDirection(0) | SetVexaOpeningAngle(5) | SetVexaDisplayAngle(-1.97)");

    // A wider module keeps the pattern as it was.
    s.modelOptionValue = 10;
    // The 10° module would allow more, but the opening must stay at the kept 5° and not grow back
    // towards the default of 20°.
    s.vexaActive = false;
    Show(s);
    Sent();
    Get<QCheckBox>("scanningCheckBox")->click();  // the kept 5° pattern fits
    EXPECT_EQ(Sent(),
              "SetVexaBeamNumber(20) | SetVexaDirection(0) | SetVexaOpeningAngle(5) | SetVexaDisplayAngle(-1.97)");
}

TEST_F(VexaControlsTest, PatternControlsAndBeamWidthSendTheirValues)
{
    Show(Connected());
    TypeValue(Slider("beamsDoubleSlider"), "8");
    EXPECT_EQ(SentOnce(1), "SetVexaBeamNumber(8)");
    TypeValue(Slider("directionDoubleSlider"), "12.5");
    EXPECT_EQ(SentOnce(1), "SetVexaDirection(12.5)");
    TypeValue(Slider("openingAngleDoubleSlider"), "30");
    EXPECT_EQ(SentOnce(1), "SetVexaOpeningAngle(30)");

    QComboBox* width = Combo("beamWidthComboBox");
    width->setFocus();
    QTest::keyClick(width, Qt::Key_Down);
    // Down goes from Wide Beam to Narrow Beam, code 2, the same code the state uses for it below.
    // Code 0 matches no entry and clears the selection.
    EXPECT_EQ(Sent(), "SetTxAperture(2)");
    // The state's width is shown without sending; an unknown one shows none.
    TXState s = Connected();
    s.apertureCode = 2;
    Show(s);
    EXPECT_EQ(width->currentText(), "Narrow Beam");
    s.apertureCode = 0;
    Show(s);
    EXPECT_EQ(width->currentIndex(), -1);
}

}  // namespace
