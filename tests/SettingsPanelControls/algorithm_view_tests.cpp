// The algorithm panel ("Advanced") against the recording stand-in of the selected bathymetric
// facade: what its state, transmit and 7k records make the rows show (none of it sent back), the
// tilt and roll rule, the multidetect rows, the options dialog, and what each operator action
// sends.

#include "BathyPanelFixture.h"

#include "SettingsPanelControls/BathyPanelsCreator.h"
#include "Dialogs/OptionsDialog.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "support/LogCapture.h"

#include <QPushButton>
#include <QTimer>

using namespace zelk_gui_facade;

namespace {

// Checks a panel that is fed by three sources, the sonar state, the transmit state and the 7k
// settings, each announced separately. A test starts from Connected(), alters a few fields,
// announces the result and reads the rows back. It then operates a widget and compares the
// recorded call, which Sent() takes from the log at once and SentOnce() after the slider delay.
// Some rules hold inside the panel before any new state arrives, such as tilt disabling the roll
// box, and those tests act without announcing in between.
const char kTiltLine[] =
    "zelk_gui_facade::AlgorithmView::_SonarOrientationChangedMultiMachine mechanism missing and/or needs revision!";

class AlgorithmViewTest : public BathyPanelFixture<AlgorithmView> {
protected:
    // A connected single-band head with manual sound speed, roll stabilisation available and off,
    // multidetect available and off, no Vexa module.
    static BathyState Connected()
    {
        BathyState s;
        s.controlsEnabled = true;
        s.autoGateMode = AdaptiveGatesManualWide;
        s.manualSoundVelocity = true;
        s.soundVelocity = 1500;
        s.singleBand = true;  // roll stabilisation available
        s.singleBandCopy = true;  // multidetect available
        // Operation 1 is multidetect off and 7 is on; the multidetect box is checked and its rows
        // shown from this value.
        s.operationMode = 1;
        s.tilt = 10;
        s.beamDistributions = {{QStringLiteral("Equi-angle"), 1}, {QStringLiteral("Equi-distant"), 2}};
        // The kind picks the selected beam distribution: 2 matches the entry carrying 2, so
        // "Equi-distant" is shown.
        s.sonarType.SetFromKind(2);
        s.multidetectSensitivity = 0.25;
        return s;
    }
    QComboBox* Gates() const { return Get<QComboBox>("adaptiveGatesControl"); }
    QComboBox* Beams() const { return Get<QComboBox>("beamDistributionCombo"); }
    EditableDoubleSlider* Tilt() const { return Slider("sonarOrientationControl"); }
};

// The options button is left out on purpose of these checks, as it stays usable while
// disconnected.
const char* const kSonarControls[] = {"rollCheckBox",           "pitchCheckBox",         "adaptiveGatesControl",
                                      "automaticSoundVelCheckBox", "pulseAmplitudeControl", "beamDistributionCombo",
                                      "sonarOrientationControl", "multiDetectCheckBox",   "soundVelocityControl"};
const char* const kMultidetectRows[] = {"labelMdSensitivity", "multiDetectSensitivity", "labelMdPoints",
                                        "mdPointsUpper", "mdPointsLower"};

TEST_F(AlgorithmViewTest, DisabledUntilAConnectedState)
{
    for (const char* control : kSonarControls)
        EXPECT_FALSE(Usable(control)) << control;
    for (const char* row : kMultidetectRows)
        EXPECT_FALSE(Shown(row)) << row;
    // The gate choices are there before any state, unlike the beam distributions, which come from
    // the state.
    EXPECT_EQ(Gates()->count(), 4);
    EXPECT_EQ(Gates()->itemText(1), "Manual - Normal");

    // Other bits read nothing.
    facade->bathy->state = Connected();
    emit facade->bathy->BathyChanged(BathyHint(BathyHint::CursorChanged | BathyHint::StatusChanged));
    emit facade->bathy->TXChanged(TXHint(0x4));
    EXPECT_EQ(facade->bathy->reads, 0);

    Show(Connected());
    for (const char* control : kSonarControls)
        EXPECT_TRUE(Usable(control)) << control;
    EXPECT_EQ(Gates()->currentText(), "Manual - Wide");
    EXPECT_EQ(Slider("soundVelocityControl")->GetValue(), 1500);
    EXPECT_EQ(Beams()->count(), 2);
    EXPECT_EQ(Beams()->currentText(), "Equi-distant");
    EXPECT_EQ(Tilt()->GetValue(), 10);

    BathyState off = Connected();
    off.controlsEnabled = false;
    Show(off);
    for (const char* control : kSonarControls)
        EXPECT_FALSE(Usable(control)) << control;
    // The dialog does not depend on the sonar being connected, so its button is not disabled with
    // the rest.
    EXPECT_TRUE(Usable("optionsButton"));
    EXPECT_EQ(std::string(algorithmPanelKey), "bathy_algorithm");
    EXPECT_EQ(std::string(algorithmPanelTitle), "Advanced");
    EXPECT_EQ(panel->objectName(), "Advanced");
}

TEST_F(AlgorithmViewTest, AdaptiveGatingAndSoundSpeed)
{
    BathyState s = Connected();
    s.autoGateMode = AdaptiveGatesAuto;  // no entry of its own
    s.manualSoundVelocity = false;
    s.automaticSoundVelocity = true;
    s.soundVelocityText = QStringLiteral("AUTO");
    Show(s);
    // An automatic mode matches no entry, so the box shows no selection rather than a wrong manual
    // preset.
    EXPECT_EQ(Gates()->currentIndex(), -1);
    EXPECT_FALSE(Usable("soundVelocityControl"));
    EXPECT_EQ(SpinOf(Slider("soundVelocityControl"))->text(), "AUTO");
    EXPECT_TRUE(Box("automaticSoundVelCheckBox")->isChecked());

    // Each entry sends its preset.
    Gates()->setFocus();
    // The box starts at index -1, so four Down presses visit rows 0 to 3. Their presets are 0, 2,
    // 3 and 4, which shows that the row index is not what gets sent: row 1 sends 2.
    for (const char* sent : {"SetAutoGateMode(0)", "SetAutoGateMode(2)", "SetAutoGateMode(3)", "SetAutoGateMode(4)"}) {
        QTest::keyClick(Gates(), Qt::Key_Down);
        EXPECT_EQ(Sent(), sent);
    }
    // The box was checked by the state, so the click unchecks it and sends 0.
    Box("automaticSoundVelCheckBox")->click();
    EXPECT_EQ(Sent(), "ChangeAutoSoundVelocity(0)");
    // The next state shows the value again.
    Show(Connected());
    EXPECT_TRUE(Usable("soundVelocityControl"));
    EXPECT_EQ(SpinOf(Slider("soundVelocityControl"))->text(), "1500.0 m/s");
    TypeValue(Slider("soundVelocityControl"), "1480");
    EXPECT_EQ(SentOnce(1), "ChangeSoundVelocity(1480)");

    // In imperial units: feet per second, sent as metres per second.
    facade->bathy->AnnounceOptions(false);
    EditableDoubleSlider* speed = Slider("soundVelocityControl");
    EXPECT_EQ(SpinOf(speed)->suffix(), " ft/s");
    // The limits are 1300 and 1700 m/s converted and rounded to one decimal: 1300 / 0.3048 =
    // 4265.09, shown as 4265.1.
    EXPECT_NEAR(speed->GetMinimum(), 4265.1, 1e-9);
    EXPECT_NEAR(speed->GetMaximum(), 5577.4, 1e-9);
    Show(Connected());
    EXPECT_NEAR(speed->GetValue(), 4921.3, 1e-9);
    TypeValue(speed, "5000");
    // 5000 ft/s x 0.3048 = 1524 m/s exactly, so no rounding blurs the result.
    EXPECT_EQ(SentOnce(1), "ChangeSoundVelocity(1524)");
}

TEST_F(AlgorithmViewTest, UnitSwitchShowsTheStatesSpeedConverted)
{
    BathyState s = Connected();
    s.soundVelocity = 1524;
    Show(s);
    EditableDoubleSlider* speed = Slider("soundVelocityControl");
    // Each switch shows the state's speed in the new unit (not the old number clamped to the new
    // range), and sends nothing.
    facade->bathy->AnnounceOptions(false);
    // The unit switch must convert again from the state. Reusing the number 1524 in the new range
    // would clamp it to the minimum, 4265.1.
    EXPECT_EQ(SpinOf(speed)->text(), "5000.0 ft/s");
    facade->bathy->AnnounceOptions(true);
    EXPECT_EQ(SpinOf(speed)->text(), "1524.0 m/s");
    EXPECT_EQ(Sent(), "");
    // One step down from there is one m/s down.
    QPushButton* down = nullptr;
    // The down button is found by position, as the leftmost push button inside the slider.
    for (QPushButton* b : speed->findChildren<QPushButton*>())
        if (!down || b->x() < down->x())
            down = b;
    QTest::mouseClick(down, Qt::LeftButton);
    // Getting 1523 proves that both the value and the step size are back in metres after the two
    // switches; a leftover step in feet would send a fraction.
    EXPECT_EQ(SentOnce(1), "ChangeSoundVelocity(1523)");
}

TEST_F(AlgorithmViewTest, TiltAndRollStabilisationHoldEachOther)
{
    // The rule has two halves. Roll stabilisation on narrows the tilt range from 90° to 80°, and a
    // tilt beyond 80° with roll off disables the roll box and explains why in the tooltip. In the
    // last case roll is already on, so a tilt of 85 is clamped to 80 and the box stays usable.
    const struct {
        int roll;
        double tilt;
        double limit;
        bool rollUsable;
        const char* tip;
    } cases[] = {
        {1, 10, 80, true, ""},
        {0, 10, 90, true, ""},
        {0, 85, 90, false, "Sonar orientation must be within -80° to 80°.\n"},
        {0, -85, 90, false, "Sonar orientation must be within -80° to 80°.\n"},
        {1, 85, 80, true, ""},  // clamped to the roll range
    };
    for (const auto& c : cases) {
        BathyState s = Connected();
        s.rollCompensationSetting = c.roll;
        s.tilt = c.tilt;
        Show(s);
        // Names the tilt in any failure below, since the cases share the same checks.
        SCOPED_TRACE(c.tilt);
        EXPECT_EQ(Box("rollCheckBox")->isChecked(), c.roll > 0);
        EXPECT_EQ(Tilt()->GetMinimum(), -c.limit);
        EXPECT_EQ(Tilt()->GetMaximum(), c.limit);
        EXPECT_EQ(Usable("rollCheckBox"), c.rollUsable);
        EXPECT_EQ(Usable("testpoint_label_3"), c.rollUsable);
        EXPECT_EQ(Box("rollCheckBox")->toolTip(), c.tip);
        EXPECT_EQ(Get<QLabel>("testpoint_label_3")->toolTip(), c.tip);
    }
    // Roll stabilisation not available: the box stays disabled while connected.
    BathyState s = Connected();
    // Availability is a separate condition from the tilt rule: a tilt of 10 would allow the box,
    // yet it stays disabled.
    s.singleBand = false;
    Show(s);
    EXPECT_FALSE(Usable("rollCheckBox"));

    // A typed tilt past 80° switches the roll box off at once, with the ERROR line.
    Show(Connected());
    LogCapture log("AlgorithmView");
    // Roll is off in this state, so the range reaches 90 and 85 is accepted. No state is announced
    // afterwards, so the panel itself has to apply the tilt rule.
    TypeValue(Tilt(), "85");
    EXPECT_EQ(SentOnce(1), "SetGateTilt(85)");
    EXPECT_FALSE(Usable("rollCheckBox"));
    EXPECT_EQ(log.Count(kTiltLine), 1u);
    // click() does nothing on a disabled button, so an empty log confirms that the box is really
    // blocked.
    Box("rollCheckBox")->click();
    EXPECT_EQ(Sent(), "");

    // A state with a tilt of 10 lifts the block, and the same click now sends.
    Show(Connected());
    Box("rollCheckBox")->click();
    EXPECT_EQ(Sent(), "RollCompensate(1)");
}

TEST_F(AlgorithmViewTest, TiltIsLoggedAlsoWithoutASonar)
{
    // Detaches the panel while the fixture keeps its facade and log, so a call sent by mistake
    // would still be recorded.
    panel->SetVeduru(nullptr);
    // Without a connected state the slider is disabled and would take no typing, so the test
    // enables it by hand.
    Tilt()->setEnabled(true);
    LogCapture log("AlgorithmView");
    TypeValue(Tilt(), "12");
    // The line is written after the slider's delay, so it has to be waited for; there is no facade
    // call to wait on here.
    EXPECT_TRUE(Eventually([&] { return log.Count(kTiltLine) == 1; }));
    EXPECT_EQ(Sent(), "");
}

TEST_F(AlgorithmViewTest, MultidetectRowsFollowTheOperation)
{
    BathyState s = Connected();
    s.operationMode = 7;
    Show(s);
    EXPECT_TRUE(Box("multiDetectCheckBox")->isChecked());
    for (const char* row : kMultidetectRows)
        EXPECT_TRUE(Shown(row)) << row;
    EXPECT_EQ(Slider("multiDetectSensitivity")->GetValue(), 0.25);

    Show(Connected());
    EXPECT_FALSE(Box("multiDetectCheckBox")->isChecked());
    for (const char* row : kMultidetectRows)
        EXPECT_FALSE(Shown(row)) << row;
    Box("multiDetectCheckBox")->click();
    EXPECT_EQ(Sent(), "ChangeOperation(7)");
    // Announces operation 7 as the sonar would after the request, so that the next click is a
    // switch back to operation 1.
    Show(s);
    Box("multiDetectCheckBox")->click();
    EXPECT_EQ(Sent(), "ChangeOperation(1)");

    // Even with the operation still at 7, the box is disabled once multidetect is unavailable.
    s.singleBandCopy = false;  // multidetect not available
    Show(s);
    EXPECT_FALSE(Usable("multiDetectCheckBox"));
}

TEST_F(AlgorithmViewTest, MultidetectPointsTravelTogetherAndRefreshSendsNone)
{
    BathyState s = Connected();
    s.operationMode = 7;
    // The point flags live in the 7k settings, not in the sonar state, so they are set before
    // Show() makes the panel read them.
    facade->bathy->s7k.settings.md_enable_upper = false;
    facade->bathy->s7k.settings.md_enable_lower = false;
    Show(s);
    EXPECT_FALSE(Box("mdPointsUpper")->isChecked());
    EXPECT_FALSE(Box("mdPointsLower")->isChecked());
    // A 7k change alone (bit value 128) refreshes the pair, and still sends nothing.
    facade->bathy->s7k.settings.md_enable_upper = true;
    facade->bathy->s7k.settings.md_enable_lower = true;
    // Carries the 7k bit by itself. Setting two boxes one after the other could send a
    // half-updated pair, which the empty log rules out.
    facade->bathy->Announce(s, BathyHint::S7kChanged);
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(Box("mdPointsUpper")->isChecked());
    EXPECT_TRUE(Box("mdPointsLower")->isChecked());

    Box("mdPointsLower")->click();
    // One call carries both flags, upper first. Clearing the lower box sends the upper one's
    // current 1 along with it.
    EXPECT_EQ(Sent(), "S7kServerSetMultiDetectPoints(1, 0)");
    Box("mdPointsUpper")->click();
    // The second click sends 0 for lower as well: the pair is taken from the boxes, since no new
    // 7k settings were announced in between.
    EXPECT_EQ(Sent(), "S7kServerSetMultiDetectPoints(0, 0)");
}

TEST_F(AlgorithmViewTest, TransmitRows)
{
    Show(Connected());
    TXState t;
    t.pulseAmplitude = 9;
    facade->bathy->AnnounceTX(t);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Slider("pulseAmplitudeControl")->GetValue(), 9);
    EXPECT_TRUE(Usable("pulseAmplitudeControl"));
    EXPECT_FALSE(Shown("pitchCheckBox"));  // no Vexa module

    // The module's presence decides whether the pitch box is shown; vexaActive further down
    // decides whether it can be used.
    t.vexaPresent = true;
    facade->bathy->AnnounceTX(t);
    EXPECT_TRUE(Shown("pitchCheckBox"));
    EXPECT_TRUE(Usable("pitchCheckBox"));
    EXPECT_EQ(Box("pitchCheckBox")->toolTip(), "");
    Box("pitchCheckBox")->click();
    EXPECT_EQ(Sent(), "SetPitchStabilization(1)");
    TypeValue(Slider("pulseAmplitudeControl"), "12");
    EXPECT_EQ(SentOnce(1), "SetPulseAmplitude(12)");

    t.vexaActive = true;
    facade->bathy->AnnounceTX(t);
    EXPECT_FALSE(Usable("pitchCheckBox"));
    // A disabled box gives its reason in the tooltip, which was empty while the box was usable.
    EXPECT_EQ(Box("pitchCheckBox")->toolTip(), "Vexa in use");

    // A sonar type with its flag: no pulse amplitude.
    BathyState s = Connected();
    // The amplitude value comes from the transmit state, but whether it may be edited also depends
    // on the sonar type in the sonar state, so a refresh of either source matters.
    s.sonarType.SetFromKind(20);
    Show(s);
    EXPECT_FALSE(Usable("pulseAmplitudeControl"));
}

TEST_F(AlgorithmViewTest, BeamDistributionSendsTheChosenKind)
{
    Show(Connected());
    Beams()->setFocus();
    // Up moves from "Equi-distant" to "Equi-angle". The call carries that entry's kind, 1, and not
    // its row, 0.
    QTest::keyClick(Beams(), Qt::Key_Up);
    EXPECT_EQ(Sent(), "ChangeBeamDistribution(1)");
    // The list follows the state; filling it sends nothing.
    BathyState s = Connected();
    // Kind 7 sits in row 2, so selecting it shows that the lookup goes by kind; row 7 does not
    // exist.
    s.beamDistributions.push_back({QStringLiteral("High density"), 7});
    s.sonarType.SetFromKind(7);
    Show(s);
    EXPECT_EQ(Beams()->count(), 3);
    EXPECT_EQ(Beams()->currentText(), "High density");
}

TEST_F(AlgorithmViewTest, OptionsButtonOpensTheDialogOnTheSameSonar)
{
    Show(Connected());
    QString title;
    // Queued before the click because the modal dialog blocks it; the timer fires in the dialog's
    // loop, notes the class and closes it.
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            title = dialog->metaObject()->className();
            dialog->close();
        }
    });
    const int readsBefore = facade->bathy->reads;
    Get<QPushButton>("optionsButton")->click();
    EXPECT_EQ(title, "zelk_gui_facade::OptionsDialog");
    EXPECT_GT(facade->bathy->reads, readsBefore);  // the dialog read the options
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Without a sonar there is nothing to show.
    facade.reset();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = true;
            dialog->close();
        }
    });
    Get<QPushButton>("optionsButton")->click();
    // Runs the queued closer if no dialog loop has done so, before the flag it refers to goes out
    // of scope.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

}  // namespace
