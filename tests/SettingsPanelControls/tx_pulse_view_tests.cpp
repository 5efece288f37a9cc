// The transmit pulse panel against the recording stand-in facade: what a refresh shows (and that
// it sends nothing), the row enables, the two pulse forms, the multi-frequency list, and what
// each operator action sends.

#include "TxPulseFixture.h"

#include "CustomControls/MenuDriver.h"
#include "SettingsPanelControls/TxPulseViewCreator.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>

#include <map>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// Reads the box from first to last entry, so comparing the result checks the order and number of
// the entries as well as their texts. An empty box gives an empty list.
QStringList Entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

using TxPulseViewTest = TxPulseFixture;

// A new panel stays disabled until a change notice carrying the lowest hint bit arrives. From then
// on it follows the state's enabled flag both ways, as the last refresh shows by disabling it
// again.
TEST_F(TxPulseViewTest, DisabledUntilTheFirstChangeWithBitOne)
{
    EXPECT_FALSE(panel->isEnabled());
    // Other bits alone ask for no refresh.
    facade->tx->State() = Connected();
    // The state is already filled in, so only the hint can hold the refresh back: 0x2 lacks the
    // lowest bit. Were the hint ignored, the panel would turn enabled here.
    emit facade->TXChanged(TXHint(0x2));
    EXPECT_FALSE(panel->isEnabled());
    Show(Connected());
    EXPECT_TRUE(panel->isEnabled());
    TXState off = Connected();
    off.enabled = false;
    Show(off);
    EXPECT_FALSE(panel->isEnabled());
}

// The panel group given to Make decides which rows exist for the operator, while the state stays
// the same in each case. A hidden row differs from a missing one: its control is still there and
// still written by the refresh.
TEST_F(TxPulseViewTest, RowsFollowThePanelList)
{
    const struct {
        PanelItemGroup group;
        bool autoButton;
        bool amplitude;
    } cases[] = {{BathyPanelGroup, true, false}, {FwdPanelGroup, true, true}, {PlaybackPanelGroup, false, true}};
    for (const auto& c : cases) {
        Make(c.group);
        Show(Connected());
        EXPECT_EQ(Shown("autoBandwidth"), c.autoButton) << c.group;
        EXPECT_EQ(Shown("pulseAmplitudeControl"), c.amplitude) << c.group;
        EXPECT_EQ(Shown("amplitudeLabel"), c.amplitude) << c.group;
        EXPECT_FALSE(Shown("enableMFCheckBox")) << c.group;
        EXPECT_FALSE(Shown("label_4")) << c.group;
        // Hidden, the match filter still follows the state.
        EXPECT_TRUE(Get<QCheckBox>("enableMFCheckBox")->isChecked()) << c.group;
    }
    EXPECT_EQ(std::string(txPulsePanelKey), "tx_pulse_settings");
    EXPECT_EQ(std::string(txPulsePanelTitle), "Tx Pulse Settings");
}

// The first state sets known values. The second one differs in each of the controls checked again
// below, so a setter that let its change signal through would have something to send.
TEST_F(TxPulseViewTest, RefreshWritesEveryControlAndSendsNothing)
{
    Show(Connected());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(Get<QLabel>("bandwidthlabel")->text(), "Bandwidth");
    EXPECT_TRUE(Shown("frequencyControl"));
    EXPECT_FALSE(Shown("msbFrequencyControl"));
    auto* frequency = Get<FrequencyComboBox>("frequencyControl");
    EXPECT_EQ(Entries(frequency), (QStringList{"200 kHz", "300 kHz", "400 kHz"}));
    EXPECT_EQ(frequency->currentText(), "300 kHz");
    // The limits reach further than the presets, which run from 200 to 400 kHz. Values in between
    // or outside the list can therefore be typed, such as 350.
    EXPECT_EQ(frequency->toolTip(), "150 - 450 kHz");
    auto* autoButton = Get<QPushButton>("autoBandwidth");
    EXPECT_FALSE(autoButton->isChecked());
    EXPECT_TRUE(autoButton->isEnabled());
    EditableDoubleSlider* sweep = Slider("sweepTimeControl");
    EXPECT_EQ(sweep->GetMinimum(), 0.1);
    EXPECT_EQ(sweep->GetMaximum(), 600);
    EXPECT_EQ(sweep->GetValue(), 200);
    EXPECT_TRUE(sweep->isEnabled());
    EXPECT_EQ(Slider("bandwidthControl")->GetValue(), 20);
    EXPECT_EQ(Entries(Combo("wideBandControl")), (QStringList{"CW", "FM Short range", "FM Long range"}));
    EXPECT_EQ(Combo("wideBandControl")->currentText(), "CW");
    EditableDoubleSlider* resolution = Slider("resolutionSlider");
    EXPECT_EQ(resolution->GetMinimum(), 0.9);
    EXPECT_EQ(resolution->GetMaximum(), 37.5);
    EXPECT_EQ(resolution->GetValue(), 10);
    // Fixed mode puts the rate behind its name, so this text checks the mode and the rate
    // together.
    EXPECT_EQ(PingRateButton()->text(), "Fixed: 10 Hz");
    EXPECT_TRUE(Get<QCheckBox>("enableMFCheckBox")->isChecked());
    EXPECT_EQ(Slider("pulseAmplitudeControl")->GetValue(), 7);
    EXPECT_TRUE(Usable("pulseAmplitudeControl"));

    // Every value changed at once: still nothing sent (each control's signals blocked).
    TXState next = Connected();
    // The list grows and the requested entry moves in one refresh. Filling the box and choosing
    // its entry can each change the current index, so both steps need the signals blocked.
    next.requestedFrequency = 400;
    next.frequencyPresets = {200, 300, 400, 450};
    // The second argument is the resolution: the 20 given here is what the resolution slider must
    // show below, in place of the earlier 10.
    next.bandMode = BandMode(BandMode::FMLongRange, 20);
    next.bandwidth = 40;
    next.sweepTime = 500;
    next.pulseAmplitude = 3;
    next.matchFilter = false;
    next.automaticBandwidth = true;
    next.pingMode = PingModeFullRange;
    next.maxPingRate = 12;
    Show(next);
    EXPECT_EQ(frequency->currentText(), "400 kHz");
    EXPECT_EQ(Combo("wideBandControl")->currentText(), "FM Long range");
    EXPECT_EQ(resolution->GetValue(), 20);
    EXPECT_EQ(sweep->GetValue(), 500);
    EXPECT_TRUE(autoButton->isChecked());
    // A mode other than fixed shows no rate.
    EXPECT_EQ(PingRateButton()->text(), "Full Range");
    EXPECT_FALSE(Get<QCheckBox>("enableMFCheckBox")->isChecked());
    EXPECT_EQ(Slider("pulseAmplitudeControl")->GetValue(), 3);
}

// Each case sends a map of control keys to switches and then looks at all the rows. A key must
// reach its own row and leave the others usable.
TEST_F(TxPulseViewTest, ControlEnableKeysReachTheirRows)
{
    // Rows 1 to 5 and 8: the refresh's own states override the control, the label keeps the key.
    const struct {
        // The switches go in by key, and the names beside them are the rows that must end up
        // unusable. A row not named there is checked to be usable, so an empty list still tests
        // something.
        std::map<int, bool> enables;
        std::vector<const char*> disabled;
    } cases[] = {
        {{{0, false}}, {"frequencyControl", "label"}},
        {{{1, false}}, {}},
        {{{2, false}}, {"bandwidthlabel"}},
        {{{3, false}}, {"sweeptimelabel"}},
        {{{4, false}}, {"sweeptimelabel"}},
        {{{5, false}}, {"bandwidthlabel"}},
        {{{6, false}}, {"pingRateControl", "pingratelabel"}},
        {{{7, false}}, {"enableMFCheckBox", "label_4"}},
        {{{8, false}}, {"amplitudeLabel"}},
        {{{9, false}}, {}},
        // Keys 2 and 5 share a label, as 3 and 4 do: the later key wins.
        {{{2, false}, {5, true}}, {}},
        {{{3, true}, {4, false}}, {"sweeptimelabel"}},
    };
    // A name in a case's disabled list is looked at only if it also stands here. A row missing
    // from this array would be skipped without any failure.
    const char* rows[] = {"frequencyControl", "label",           "autoBandwidth",   "wideBandControl",
                          "bandwidthlabel",   "resolutionSlider", "sweeptimelabel",  "sweepTimeControl",
                          "bandwidthControl", "pingRateControl",  "pingratelabel",   "enableMFCheckBox",
                          "label_4",          "pulseAmplitudeControl", "amplitudeLabel"};
    for (const auto& c : cases) {
        Make(FwdPanelGroup);
        TXState s = Connected();
        // A fresh panel: the rows of keys the map lacks stay as they are.
        s.controlEnables = c.enables;
        Show(s);
        for (const char* row : rows) {
            // The names are compared as strings, since equal texts in the two arrays need not
            // share one address.
            const bool off = std::find_if(c.disabled.begin(), c.disabled.end(), [&](const char* d) {
                                 return std::string(d) == row;
                             }) != c.disabled.end();
            // The message names the lowest key of the map only, so the case with keys 2 and 5
            // reports key 2. It also needs a case with at least one key, as begin() of an empty
            // map cannot be read.
            EXPECT_EQ(Usable(row), !off) << row << " with key " << c.enables.begin()->first;
        }
    }
    // A key the map lacks leaves its row as it was.
    TXState s = Connected();
    // Two refreshes on the same panel: the first disables the ping rate row with key 6, the second
    // brings an empty map. The row must stay disabled, as a missing key does not mean enabled.
    s.controlEnables = {{6, false}};
    Show(s);
    s.controlEnables = {};
    Show(s);
    EXPECT_FALSE(Usable("pingRateControl"));
}

// One pair of labels serves both pulse forms. Their texts change between Mode and Resolution on
// one side and Bandwidth and Sweep Time on the other, while the four controls are shown and hidden
// in pairs.
TEST_F(TxPulseViewTest, ManualEntryChoosesThePulseForm)
{
    TXState s = Connected();
    s.manualPulseAllowed = false;
    Show(s);
    EXPECT_EQ(Get<QLabel>("bandwidthlabel")->text(), "Mode");
    EXPECT_EQ(Get<QLabel>("sweeptimelabel")->text(), "Resolution");
    EXPECT_TRUE(Shown("wideBandControl"));
    EXPECT_TRUE(Shown("resolutionSlider"));
    EXPECT_FALSE(Shown("bandwidthControl"));
    EXPECT_FALSE(Shown("sweepTimeControl"));
    s.manualPulseAllowed = true;
    Show(s);
    EXPECT_EQ(Get<QLabel>("bandwidthlabel")->text(), "Bandwidth");
    EXPECT_EQ(Get<QLabel>("sweeptimelabel")->text(), "Sweep Time");
    EXPECT_FALSE(Shown("wideBandControl"));
    EXPECT_FALSE(Shown("resolutionSlider"));
    EXPECT_TRUE(Shown("bandwidthControl"));
    EXPECT_TRUE(Shown("sweepTimeControl"));

    // Automatic bandwidth: AUTO checked, the pulse controls unusable.
    s.automaticBandwidth = true;
    Show(s);
    EXPECT_TRUE(Get<QPushButton>("autoBandwidth")->isChecked());
    for (const char* control : {"bandwidthControl", "sweepTimeControl", "wideBandControl", "resolutionSlider"})
        EXPECT_FALSE(Usable(control)) << control;
}

// Mode numbers and list places differ. Without Custom, mode 2 is entry 0 and mode 3 is entry 1.
// With Custom on top both move down by one, so the command must come from the entry's mode and not
// from its index.
TEST_F(TxPulseViewTest, MultiFrequencyListWithCustomThatCannotBePicked)
{
    TXState s = Connected();
    s.msbMode = 2;
    Show(s);
    QComboBox* msb = Combo("msbFrequencyControl");
    EXPECT_FALSE(Shown("frequencyControl"));
    EXPECT_TRUE(Shown("msbFrequencyControl"));
    EXPECT_EQ(Entries(msb), (QStringList{"190-370 kHz", "200-400 kHz"}));
    EXPECT_EQ(msb->currentText(), "190-370 kHz");
    for (const char* control : {"autoBandwidth", "bandwidthControl", "sweepTimeControl", "wideBandControl",
                                "resolutionSlider", "pulseAmplitudeControl"})
        EXPECT_FALSE(Usable(control)) << control;
    EXPECT_TRUE(Usable("pingRateControl"));
    msb->setFocus();
    // From entry 0 to entry 1, which is mode 3.
    QTest::keyClick(msb, Qt::Key_Down);
    EXPECT_EQ(Sent(), "SetMsbMode(3)");

    // A set-up matching no preset: "Custom" on top, current, and out of reach.
    s.msbMode = 1;
    Show(s);
    EXPECT_EQ(Entries(msb), (QStringList{"Custom", "190-370 kHz", "200-400 kHz"}));
    EXPECT_EQ(msb->currentIndex(), 0);
    // The combo box has no query for a single entry's flags, so they are read from its model.
    const Qt::ItemFlags custom = msb->model()->flags(msb->model()->index(0, 0));
    EXPECT_FALSE(custom & Qt::ItemIsSelectable);
    EXPECT_FALSE(custom & Qt::ItemIsEnabled);
    // Leaves Custom at index 0 for index 1, which now stands for mode 2. At the same index the
    // shorter list above sent 3.
    QTest::keyClick(msb, Qt::Key_Down);
    EXPECT_EQ(Sent(), "SetMsbMode(2)");
    // Up and Home would both end on entry 0 if it were enabled. The combo box passes over a
    // disabled entry, so the index stays at 1 and no command follows.
    QTest::keyClick(msb, Qt::Key_Up);
    QTest::keyClick(msb, Qt::Key_Home);
    EXPECT_EQ(msb->currentIndex(), 1);
    EXPECT_EQ(Sent(), "");

    // A mode without a choice: no current entry.
    s.msbMode = 5;
    // Mode 5 is neither a preset nor the unmatched set-up of mode 1, so nothing is selected and
    // Custom does not stand in for it.
    Show(s);
    EXPECT_EQ(msb->currentIndex(), -1);
}

// The state's maximum of 1000 widens the range beyond the 600 seen with the usual state, and the
// steps go on up to it: 600, 800, 1000.
TEST_F(TxPulseViewTest, SweepTimeRangeAndStepsFollowTheMaximum)
{
    TXState s = Connected();
    s.maxSweepTime = 1000;
    s.sweepTime = 600;
    Show(s);
    EditableDoubleSlider* sweep = Slider("sweepTimeControl");
    EXPECT_EQ(sweep->GetMaximum(), 1000);
    // The spy sees the values passed on the way, while the facade is to get just the one where the
    // slider comes to rest.
    QSignalSpy always(sweep, &EditableDoubleSlider::AlwaysValueChanged);
    // The keys go to the inner slider, found by its object name. After a rename in the form the
    // search would give null.
    auto* face = sweep->findChild<QSlider*>(QStringLiteral("pSlider"));
    // Two presses reach the maximum. The third one tests that the value stays there.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(face, Qt::Key_Up);
    std::vector<double> walked;
    // Only repeats in a row are dropped, so a value visited again later would still show up in the
    // walk.
    for (const QList<QVariant>& args : always)
        if (walked.empty() || walked.back() != args.at(0).toDouble())
            walked.push_back(args.at(0).toDouble());
    EXPECT_EQ(walked, (std::vector<double>{800, 1000}));
    EXPECT_EQ(SentOnce(1), "SetSweepTime(1000)");
}

// 355 lies between the presets 300 and 400. The nearest entry must not be selected in its place;
// the editable box shows the requested value as its text while the index is -1.
TEST_F(TxPulseViewTest, UnlistedFrequencySelectsNoEntryAndShowsItsValue)
{
    TXState s = Connected();
    s.requestedFrequency = 355;
    Show(s);
    auto* frequency = Get<FrequencyComboBox>("frequencyControl");
    EXPECT_EQ(frequency->currentIndex(), -1);
    EXPECT_EQ(frequency->currentText(), "355 kHz");
}

TEST_F(TxPulseViewTest, FrequencyChosenOrTypedIsSentWithinTheLimitsOnly)
{
    Show(Connected());
    auto* frequency = Get<FrequencyComboBox>("frequencyControl");
    frequency->setFocus();
    QTest::keyClick(frequency, Qt::Key_Down);
    EXPECT_EQ(Sent(), "SetFrequency(400)");

    // No Return key is pressed: moving the focus to another control is what ends the entry.
    // Selecting the old text first makes the typed digits replace it, unit included.
    auto typeAndLeave = [&](const char* text) {
        frequency->setFocus();
        frequency->lineEdit()->selectAll();
        QTest::keyClicks(frequency->lineEdit(), QString::fromLatin1(text));
        Get<QCheckBox>("scanningCheckBox")->setFocus();
    };
    // Not a preset, yet within the limits of 150 to 450 kHz, so it is accepted and shown with its
    // unit.
    typeAndLeave("350");
    EXPECT_EQ(Sent(), "SetFrequency(350)");
    EXPECT_EQ(frequency->currentText(), "350 kHz");
    // Above the upper limit: refused; below the lower one: the entry in force stays.
    typeAndLeave("500");
    // Both refused entries are typed before the log is read once. The text must return to 350, the
    // last accepted value, and not to the 400 chosen earlier from the list.
    typeAndLeave("100");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(frequency->currentText(), "350 kHz");
}

// A fixed rate takes two commands, the mode first and then the rate. The other modes have no rate
// and send the mode alone.
TEST_F(TxPulseViewTest, PingRateMenuSendsModeThenRate)
{
    Show(Connected());
    const struct {
        QStringList path;
        const char* sent;
    } cases[] = {
        {{"Fixed", "15 Hz"}, "SetPingMode(1) | SetPingRate(15)"},
        {{"Full Range"}, "SetPingMode(2)"},
        {{"Adaptive"}, "SetPingMode(3)"},
        {{"Ext. Trigger"}, "SetPingMode(4)"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ChooseFromMenu(PingRateButton(), c.path)) << c.path.join(" > ").toStdString();
        EXPECT_EQ(Sent(), c.sent);
    }
    // A typed rate: within 1 to 100 only.
    auto type = [&](const char* rate) {
        // ASSERT_NE returns from the function it stands in, which must return void. Inside this
        // inner lambda it ends the edit step alone, before the null pointer could be used.
        return ChooseFromMenu(PingRateButton(), {"Fixed", "Edit"}, [&](QMenu* edit) {
            auto* line = edit->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->toolTip(), "1 - 100 Hz");
            line->clear();
            QTest::keyClicks(line, QString::fromLatin1(rate));
            QTest::keyClick(line, Qt::Key_Return);
        });
    };
    ASSERT_TRUE(type("12.5"));
    EXPECT_EQ(Sent(), "SetPingMode(1) | SetPingRate(12.5)");
    // Both values lie one outside the limits. The menu is still worked through to the end, but
    // neither the rate nor the mode that goes with it may be sent.
    ASSERT_TRUE(type("0"));
    ASSERT_TRUE(type("101"));
    EXPECT_EQ(Sent(), "");
}

// With CW in force, a click on AUTO first chooses FM Long range at the resolution shown and then
// switches the automatic on. The 2 in the command is the band type: it stays 2 when FM Long range
// is first in the list, at index 0.
TEST_F(TxPulseViewTest, AutoBandwidthPicksLongRangeByTypeThenSwitches)
{
    const struct {
        std::vector<int> bands;
        const char* sent;
    } cases[] = {
        // The facade's list: index 2 is FM Long range.
        {{BandMode::CW, BandMode::FMShortRange, BandMode::FMLongRange},
         "SetBandMode(2, 37.5) | EnableAutomaticBandwidth(1)"},
        // Another order: FM Long range is found by its type, not its place.
        {{BandMode::FMLongRange, BandMode::CW, BandMode::FMShortRange},
         "SetBandMode(2, 37.5) | EnableAutomaticBandwidth(1)"},
        // No FM Long range: the list stays, only the switch is sent.
        {{BandMode::CW, BandMode::FMShortRange}, "EnableAutomaticBandwidth(1)"},
    };
    for (const auto& c : cases) {
        Make(BathyPanelGroup);
        TXState s = Connected();
        s.bandModes = c.bands;
        s.bandMode = BandMode(BandMode::CW, 37.5);
        Show(s);
        QTest::mouseClick(Get<QPushButton>("autoBandwidth"), Qt::LeftButton);
        EXPECT_EQ(Sent(), c.sent);
    }
    // Off again: the list already shows FM Long range, so only the switch.
    QTest::mouseClick(Get<QPushButton>("autoBandwidth"), Qt::LeftButton);
    EXPECT_EQ(Sent(), "EnableAutomaticBandwidth(0)");
}

// Works through the list form first and then the manual one, as each hides the controls of the
// other. Typed values, list choices and single steps must each end in one command.
TEST_F(TxPulseViewTest, PulseControlsSendTheirSettledValues)
{
    Make(FwdPanelGroup);  // with the pulse amplitude row
    TXState s = Connected();
    s.manualPulseAllowed = false;
    Show(s);
    TypeValue(Slider("resolutionSlider"), "12.5");
    // The band mode command carries the type and the resolution together, so a new resolution
    // sends the type again: 4 is CW, still the current entry.
    EXPECT_EQ(SentOnce(1), "SetBandMode(4, 12.5)");
    Combo("wideBandControl")->setFocus();
    QTest::keyClick(Combo("wideBandControl"), Qt::Key_Down);
    // One entry down is FM Short range, type 1. It goes out with the 12.5 typed before, not with
    // the resolution of 10 from the state.
    EXPECT_EQ(Sent(), "SetBandMode(1, 12.5)");
    TypeValue(Slider("pulseAmplitudeControl"), "12");
    EXPECT_EQ(SentOnce(1), "SetPulseAmplitude(12)");

    s.manualPulseAllowed = true;
    Show(s);
    // Both hold to their lists of allowed values: one step up is the next one.
    StepUp(Slider("bandwidthControl"));
    // The state gave 20, and the next allowed value is 30. The sweep time below goes from 200 to
    // 300 in the same way.
    EXPECT_EQ(SentOnce(1), "SetBandwidth(30)");
    StepUp(Slider("sweepTimeControl"));
    EXPECT_EQ(SentOnce(1), "SetSweepTime(300)");
    // The match filter row is hidden, but its control still sends.
    Get<QCheckBox>("enableMFCheckBox")->click();
    EXPECT_EQ(Sent(), "SetMatchFilter(0)");
}

// Covers two ways of losing a facade: being bound to another one, and having it destroyed while
// still bound.
TEST_F(TxPulseViewTest, GoneOrReplacedFacadeReceivesNothing)
{
    Show(Connected());
    // Bound to another facade, the first one's changes refresh nothing.
    auto first = facade;
    auto second = std::make_shared<panel_doubles::PanelFacade>();
    panel->SetVeduru(second);
    TXState s = Connected();
    s.enabled = false;
    first->tx->Announce(s);
    // Binding alone leaves the panel as it was. It stays enabled until the second facade announces
    // its own state.
    EXPECT_TRUE(panel->isEnabled());
    second->tx->Announce(s);
    EXPECT_FALSE(panel->isEnabled());
    s.enabled = true;
    second->tx->Announce(s);
    EXPECT_EQ(second->log.Take(), "");

    // With the facade gone every action does nothing.
    second.reset();
    // The bound facade went with the reset above. These two pointers share the earlier one, so
    // both must be dropped to release it.
    facade.reset();
    first.reset();
    // No log is left to read, so from here the test passes by getting through each action without
    // a crash.
    Get<QCheckBox>("enableMFCheckBox")->click();
    QTest::mouseClick(Get<QPushButton>("autoBandwidth"), Qt::LeftButton);
    ASSERT_TRUE(ChooseFromMenu(PingRateButton(), {"Full Range"}));
    Get<QCheckBox>("scanningCheckBox")->click();
}

}  // namespace
