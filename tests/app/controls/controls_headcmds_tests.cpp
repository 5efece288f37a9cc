// Head commands of the beam distribution, the gate opening, the multi-frequency sets, AUTO
// bandwidth on a forward-looking head and the fixed ping rate, on kestro heads prepared as
// scripts/run.sh prepares them: one row per control and action, with what the control shows and
// what the head holds (read back by a second command client). Every head reply since the
// connection is logged; none may be "Unknown command".

#include "ControlsOnKestro.h"

#include "CustomControls/MenuDriver.h"
#include "Engine/SonarStateManager.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/PredefinedPanel.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/UserNotice.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "SettingsPanelControls/ViewField.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace zelk_gui_facade;

namespace {

// Looks up a child widget by object name. A null panel gives null quietly, as the missing panel is
// reported elsewhere. A missing or wrongly typed child records a non-fatal failure with its name,
// so a test can look up several controls, see every missing name in one run, and then stop at one
// ASSERT_TRUE over all of them.
template <class T>
T* Child(QWidget* panel, const char* name)
{
    if (!panel)
        return nullptr;
    auto* w = panel->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Default number formatting, with up to six significant digits and no trailing zeros: 1.2 gives
// "1.2" and 2.0 gives "2", which is how the rate rows spell their expected text.
QString Numbers(const QList<double>& values)
{
    QStringList words;
    for (double v : values)
        words << QString::number(v);
    return words.join(QLatin1Char(' '));
}

// The button has no name of its own to search by, so it is taken as the push button found inside
// the pingRateControl widget. A missing panel or control gives null without a failure here; the
// callers assert on the result.
QPushButton* PingRateButton(QWidget* tx)
{
    QWidget* control = tx ? tx->findChild<QWidget*>(QStringLiteral("pingRateControl")) : nullptr;
    return control ? control->findChild<QPushButton*>() : nullptr;
}

// Gives the rows two independent views of the link: the captured log, for what the program sent
// and how often a reply was a refusal, and the second client's queries, for what the head holds
// now.
class HeadCommandsTable : public ControlsOnKestro {
protected:
    void TearDown() override
    {
        // The settings are cleared only after the base tear-down, so whatever is stored while that
        // runs is cleared as well. With an empty sonarId there is no settings store to open and
        // the step is skipped.
        ControlsOnKestro::TearDown();
        // Later tests store this head afresh, as the run command does.
        if (SettingsPtr sonar = sonarId.isEmpty() ? nullptr : OpenSonarSettings(sonarId, false)) {
            sonar->clear();
            sonar->sync();
        }
    }
    // The replies "Unknown command" since the connection, and the last line of a command word
    // the program sent.
    QString Refusals() { return QString::number(link.Count("Unknown command")); }
    // Reads the arguments of the latest logged send of a command. A line ending in "_SendCommand:
    // set_msb2 1 2" gives the list 1, 2; a command that was not logged gives an empty list, and a
    // word that is not a number counts as 0.
    QList<double> LastSent(const QString& word)
    {
        // The trailing space ends the command word, so asking for set_msb does not pick up a
        // set_msb2 line.
        const std::string prefix = "_SendCommand: " + word.toStdString() + " ";
        QList<double> values;
        for (const LogCapture::Line& l : link.Lines()) {
            const size_t at = l.message.find(prefix);
            if (at == std::string::npos)
                continue;
            // Each match starts the list again, so after the loop only the last send is left, not
            // a concatenation of all of them.
            values.clear();
            for (const QString& w : QString::fromStdString(l.message.substr(at + prefix.size()))
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts))
                values << w.toDouble();
        }
        return values;
    }
    // The pulse the program's table gives for a stop range at the frequency asked.
    QString PulseForRange(double range)
    {
        // Filled by the lambda through a reference: bandwidth first, sweep time second. Reading it
        // after the call is sound because a blocking queued call returns only once the lambda has
        // finished.
        std::pair<double, double> pulse;
        // The state manager is used on the machine's own thread. The test must run on a different
        // thread than the machine, since a blocking queued call to one's own thread deadlocks.
        QMetaObject::invokeMethod(
            machine,
            [&] {
                SonarStateManager* s = static_cast<SonarDataMachine*>(machine)->GetSonarStateManager();
                // The lookup uses the frequency requested at this moment, so the result belongs to
                // the time of the call and not only to the range passed in.
                pulse = s->LookupBandwidthAndSweepTime(s->GetRequestedFrequency(), range);
            },
            Qt::BlockingQueuedConnection);
        // Same wording as HeldPulse, so that the two strings can be compared directly, for example
        // "bw 10 kHz, 300 us".
        return QStringLiteral("bw %1 kHz, %2 us").arg(pulse.first).arg(pulse.second);
    }
    QString HeldPulse()
    {
        // Of the numbers in the set_tx reply, index 1 is read as the bandwidth in kHz and index 3
        // as the sweep time in microseconds. A reply with fewer than four numbers returns its raw
        // line instead, so a failing row shows what came back.
        const QList<double> tx = query.Ask(QStringLiteral("set_tx"));
        if (tx.size() < 4)
            return QStringLiteral("(no set_tx reply: %1)").arg(query.Line(QStringLiteral("set_tx")));
        return QStringLiteral("bw %1 kHz, %2 us").arg(tx[1]).arg(tx[3]);
    }

    // Built with the fixture, before a test body calls Connect, so the exchanges of the connection
    // itself are in the log that Refusals and LastSent read.
    LogCapture link{"SonarCommunication"};
};

// 62810-x, the bathymetric head of scripts/run.sh: Roll, sector and beam-distribution changes.
TEST_F(HeadCommandsTable, RollAndSectorKeepTheBeamDistribution)
{
    // A fatal assertion inside Connect only leaves Connect; this wrapper is what ends the test, so
    // the panels below are not looked up without a connection.
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-x")));
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    auto* view = PanelOf<ViewField>(BathyPanelGroup, QStringLiteral("view_field"));
    ASSERT_TRUE(algorithm && view);
    QCheckBox* roll = Child<QCheckBox>(algorithm, "rollCheckBox");
    QComboBox* beams = Child<QComboBox>(algorithm, "beamDistributionCombo");
    EditableDoubleSlider* swath = Child<EditableDoubleSlider>(view, "swathControl");
    ASSERT_TRUE(roll && beams && swath);
    // Qt ignores mouse clicks on a disabled widget, so the rows must not start before the controls
    // are enabled. The limit is in milliseconds.
    ASSERT_TRUE(WaitUntil([&] { return roll->isEnabled() && swath->isEnabled(); }, 20000));
    // Roll compensation runs with a POS that answers.
    PosData pos;
    ASSERT_TRUE(AnsweringPos(pos, 120));
    // The rows click to toggle and never set a state outright. Starting with the box on would turn
    // every tick into an untick, so it is brought to off first.
    if (roll->isChecked()) {
        QTest::mouseClick(roll, Qt::LeftButton);
        Settle();
    }

    const QString panel = QStringLiteral("Algorithm");
    // Roll, the distribution shown / the head's data type, its gate opening, the refusals.
    auto shown = [=] { return Checked(roll) + ", " + beams->currentText(); };
    // The exact gate angle is not part of the expectation: it is reduced to "0.0" or "open". With
    // roll on, a row reads for example "6, gate open, 0 refused".
    auto held = [=] {
        const QString gate = HeldNumber(QStringLiteral("set_gate_opening_angle"), 0, 1);
        return Held(QStringLiteral("set_resample")) + ", gate " + (gate == "0.0" ? gate : QStringLiteral("open")) +
               ", " + Refusals() + " refused";
    };
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so it is emitted by hand. An unknown label fails the assertion and leaves the combo
    // box unchanged.
    auto choose = [=](const QString& label) {
        const int index = beams->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        beams->setCurrentIndex(index);
        emit beams->activated(index);
    };
    // The rows run in order and each starts from the state the one before it left. Equiangular 512
    // is data type 1 with roll off and 6 with roll on, and Equiangular 256 with roll on is 7.
    // Equidistant 256 is 5 either way, so there the gate alone tells whether roll is running. The
    // swath rows change neither value, which shows that a sector change keeps both the
    // distribution and the roll state. Refusals add up from the connection, so the 0 of the last
    // row covers all rows.
    Run({
        {panel, "rollCheckBox", "connection", {}, shown, "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {panel, "rollCheckBox", "tick", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "on, Equiangular 512", held, "6, gate open, 0 refused"},
        {QStringLiteral("View"), "swathControl", "type 100, Enter (roll on)", [=] { Type(swath, "100"); }, shown,
         "on, Equiangular 512", held, "6, gate open, 0 refused"},
        {panel, "rollCheckBox", "untick", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {QStringLiteral("View"), "swathControl", "type 120, Enter (roll off)", [=] { Type(swath, "120"); }, shown,
         "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {panel, "beamDistributionCombo", "choose Equidistant 256", [=] { choose("Equidistant 256"); }, shown,
         "off, Equidistant 256", held, "5, gate 0.0, 0 refused"},
        {panel, "rollCheckBox", "tick (equidistant)", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "on, Equidistant 256", held, "5, gate open, 0 refused"},
        {panel, "beamDistributionCombo", "choose Equiangular 256", [=] { choose("Equiangular 256"); }, shown,
         "on, Equiangular 256", held, "7, gate open, 0 refused"},
    });
}

// 62810-x: Roll ticked while no POS answers stays off on the head and in the box, and a notice says
// why; with a POS whose data arrives but whose control port is not configured it runs, limited.
TEST_F(HeadCommandsTable, RollWithoutAPosStaysOffAndRunsLimitedWithOne)
{
    QStringList notices;
    // Installed before the connection, so notices raised while connecting are collected too.
    SetUserNoticeHandler([&notices](const UserNotice& n) { notices << n.title + ": " + n.text; });
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-x")));
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    ASSERT_TRUE(algorithm);
    QCheckBox* roll = Child<QCheckBox>(algorithm, "rollCheckBox");
    ASSERT_TRUE(roll);
    ASSERT_TRUE(WaitUntil([&] { return roll->isEnabled(); }, 20000));
    // Another loopback address than the usual one; the test starts a POS there only after the
    // first row, so until then nothing answers.
    veduru->GetBathy()->SetPositionProviderAddress(QHostAddress("127.0.0.2").toIPv4Address());
    Settle();
    const auto held = [=] {
        return Held(QStringLiteral("set_resample")) + ", opening " + HeldNumber(QStringLiteral("opening_angle"), 0, 0);
    };
    // What the head holds before the click. The refused tick, and later the silent POS, must both
    // end on exactly this data type and opening, whatever opening the head started with.
    const QString off = held();
    // Limited operation is reported in the status header of the bathymetry and not in a notice, so
    // it needs a reader of its own.
    const auto stabilisation = [=] {
        const INSStatusInfo status = veduru->GetBathy()->GetStatusInfo();
        return status.dataStatus.header.isEmpty() ? QStringLiteral("(no stabilisation notice)") : status.dataStatus.header;
    };
    PosData pos;
    // The notice is cut to its first two colon-separated parts, which leaves "Stabilization:
    // Stabilization switched off" and drops the reason. The reason is checked separately below.
    Run({
        {"Algorithm", "rollCheckBox", "tick, no POS answers", [=] { QTest::mouseClick(roll, Qt::LeftButton); },
         [&] {
             return Checked(roll) + " / " +
                    (notices.isEmpty() ? QStringLiteral("(no notice)") : notices.last().section(QLatin1Char(':'), 0, 1));
         },
         "off / Stabilization: Stabilization switched off", held, off},
    });
    // The user must be able to tell which POS is meant, so the text has to name the address that
    // was set above.
    EXPECT_TRUE(notices.join(" ").contains("no answer from 127.0.0.2")) << notices.join(" // ").toStdString();
    ASSERT_TRUE(pos.Start(QStringLiteral("127.0.0.2")));
    pos.Stream(60);
    // The next click must meet a POS already known to answer; otherwise it would repeat the
    // refusal of the first row.
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathy()->GetConnectionInfo().posAnswering; }, 20000));
    // The mark for two later checks: running limited must add no notice, and the notice about the
    // silent POS must be a new one, not the refusal from the first row.
    const int before = notices.size();
    RunRow({"Algorithm", "rollCheckBox", "tick, POS data without its control port",
            [=] { QTest::mouseClick(roll, Qt::LeftButton); }, [=] { return Checked(roll) + " / " + stabilisation(); },
            "on / Limited stabilization:", [=] { return Held(QStringLiteral("set_resample")); }, "6"});
    EXPECT_EQ(notices.size(), before) << notices.join(" // ").toStdString();
    // The POS falls silent: roll compensation goes off on the head and in the box, and comes back
    // once a POS answers again.
    PosData again;
    // Nobody clicks the box in these rows. Only the POS process changes, so both the switch to off
    // and the return to on have to come from the program itself.
    Run({
        {"Algorithm", "rollCheckBox", "the POS stops sending",
         [&] {
             // Waiting for the process to end makes sure it has stopped sending before the row
             // starts to look at the box.
             pos.proc.kill();
             pos.proc.waitForFinished();
         },
         [&] {
             return Checked(roll) + " / " +
                    (notices.size() > before && notices.last().contains("the POS stopped answering")
                         ? QStringLiteral("notice: the POS stopped answering")
                         : QStringLiteral("(no notice)"));
         },
         "off / notice: the POS stopped answering", held, off},
        {"Algorithm", "rollCheckBox", "the POS sends again",
         [&] {
             // A second sender at the same address, since the process of the first was killed. The
             // data type must return to 6, the value held before the silence.
             ASSERT_TRUE(again.Start(QStringLiteral("127.0.0.2")));
             again.Stream(60);
         },
         [=] { return Checked(roll); }, "on", [=] { return Held(QStringLiteral("set_resample")); }, "6"},
    });
    // The handler keeps a reference to the local list, so it is removed before the list goes out
    // of scope.
    SetUserNoticeHandler(nullptr);
}

// 62810-x stored with roll compensation on, no POS answering: the connection, and a preset with roll
// on, leave the head, the box and one notice each all saying off; once a POS answers, roll goes on
// again as set.
TEST_F(HeadCommandsTable, StoredRollWithoutAPosStartsOff)
{
    QStringList notices;
    SetUserNoticeHandler([&notices](const UserNotice& n) { notices << n.title + ": " + n.text; });
    // The callback writes roll on into the head's stored settings, so the connection starts from a
    // stored wish that cannot be met while no POS answers.
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-x"), [](SettingsStore& sonar) {
        sonar.setValue(QStringLiteral("Advanced/roll_compensation"), 1);
        sonar.setValue(QStringLiteral("Advanced/resampling"), 1);
    }));
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    ASSERT_TRUE(algorithm);
    QCheckBox* roll = Child<QCheckBox>(algorithm, "rollCheckBox");
    ASSERT_TRUE(roll);
    ASSERT_TRUE(WaitUntil([&] { return roll->isEnabled(); }, 20000));
    // Counts only the notices about stabilization being switched off, so an unrelated notice does
    // not disturb the numbers in the rows.
    const auto switchedOff = [&] {
        QStringList off;
        for (const QString& n : notices)
            if (n.contains(QStringLiteral("Stabilization switched off")))
                off << n;
        return off;
    };
    const auto shown = [&] { return Checked(roll) + " / " + QString::number(switchedOff().size()) + " notice"; };
    const auto held = [=] {
        const QString gate = HeldNumber(QStringLiteral("set_gate_opening_angle"), 0, 1);
        return Held(QStringLiteral("set_resample")) + ", gate " + (gate == "0.0" ? gate : QStringLiteral("open"));
    };
    // The head's settings saved as a close saves them, and the roll they hold.
    const auto saved = [&] {
        // The save runs on the machine's thread and has finished when this returns, so the
        // settings opened next already hold its result.
        QMetaObject::invokeMethod(
            machine, [&] { static_cast<SonarDataMachine*>(machine)->GetSonarStateManager()->SaveSonarSettings(sonarId); },
            Qt::BlockingQueuedConnection);
        SettingsPtr sonar = OpenSonarSettings(sonarId, false);
        return sonar ? "saved roll " + sonar->value(QStringLiteral("Advanced/roll_compensation")).toString()
                     : QStringLiteral("not saved");
    };
    PosData pos;
    // What is saved is the user's choice, not what the head is doing. While roll is held off for
    // want of a POS the head has data type 1 and a closed gate, yet roll is saved as 1; only the
    // untick at the end saves 0. The notice count rises once for the connection and once for the
    // preset, and stays at 2 when the POS answers.
    Run({
        {"Algorithm", "rollCheckBox", "connection, stored roll on, no POS", {}, shown, "off / 1 notice", held,
         "1, gate 0.0"},
        {"Algorithm", "rollCheckBox", "closed while roll is held off", {}, saved, "saved roll 1", held, "1, gate 0.0"},
        {"Presets", "(preset)", "apply a preset with roll on, no POS",
         [&] {
             bathy->CreatePredefined(QStringLiteral("Roll"));
             Settle();
             // The preset file is edited by hand below. Its own save has to be complete first, or
             // it could overwrite the edit.
             ASSERT_TRUE(WaitUntil([&] { return bathy->GetLastSave().written; }, 10000));
             // Roll is off on the head at this point, so the preset is given roll on directly in
             // its file instead of through the check box.
             SettingsPtr file = OpenIniFile(GetPredefinedSettingsFile(0, QStringLiteral("Roll")));
             ASSERT_TRUE(file);
             file->setValue(QStringLiteral("Advanced/roll_compensation"), 1);
             file->setValue(QStringLiteral("Advanced/resampling"), 1);
             // The edit must be in the file before ApplyPredefined reads the preset.
             file->sync();
             bathy->ApplyPredefined(QStringLiteral("Roll"));
             Settle();
         },
         shown, "off / 2 notice", held, "1, gate 0.0"},
        {"Algorithm", "rollCheckBox", "a POS answers", [&] { ASSERT_TRUE(AnsweringPos(pos, 60)); }, shown,
         "on / 2 notice", held, "6, gate open"},
        {"Algorithm", "rollCheckBox", "closed with roll on", {}, saved, "saved roll 1", held, "6, gate open"},
        {"Algorithm", "rollCheckBox", "untick, closed", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, saved,
         "saved roll 0", held, "1, gate 0.0"},
    });
    // Exactly one notice for each of the two attempts, and the first gives the missing POS as its
    // reason.
    const QStringList off = switchedOff();
    EXPECT_TRUE(off.size() == 2 && off.first().contains("no POS answers")) << notices.join(" // ").toStdString();
    SetUserNoticeHandler(nullptr);
}

// Opens the options dialog with the button, shows the timing page and runs `inside` on it; the
// dialog is closed with Escape afterwards.
void OnOptionsTimingPage(QAbstractButton* optionsButton, const std::function<void(QDialog*)>& inside)
{
    ASSERT_NE(optionsButton, nullptr);
    bool seen = false;
    // The click that opens the modal dialog does not return until the dialog closes, so the work
    // on the page cannot follow it in sequence. This timer fires inside the dialog's own event
    // loop and does the work there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet at a given tick; the timer then simply tries again at the
        // next one.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before `inside` runs, because that may process events and a further tick would
        // enter this handler again.
        poll.stop();
        seen = true;
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        // The page has to be the current one, as widgets on a hidden tab page are not visible and
        // cannot be clicked as a user would.
        tabs->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabTiming")));
        inside(dialog);
        // Ends the dialog's event loop, which lets the click below return. Changes that `inside`
        // did not apply are dropped with it.
        dialog->reject();
    });
    poll.start(10);
    QTest::mouseClick(optionsButton, Qt::LeftButton);
    EXPECT_TRUE(seen) << "the options dialog did not come up";
}

// The parameter is the name of the head to connect to; the rest of the test works out the kind of
// head from the connection.
class TriggerModesOnKestro : public HeadCommandsTable, public ::testing::WithParamInterface<const char*> {};

// Every ping rate sends the head's trigger mode of the same meaning: the adaptive rate 3 (at the
// connection, after Default Config, after a preset and from the menu), the external trigger 4 or
// 5 by the edge; the External Trigger box shows the edge the head holds.
TEST_P(TriggerModesOnKestro, PingRatesHoldTheHeadsTriggerMode)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QString::fromLatin1(GetParam())));
    // fwd is set for a forward-looking head, and this one test decides the panels, the preset
    // owner and the expected values from here on.
    const PanelItemGroup group = fwd ? FwdPanelGroup : BathyPanelGroup;
    auto* tx = PanelOf<TxPulseView>(group, QStringLiteral("tx_pulse_settings"));
    auto* presetsPanel = PanelOf<PredefinedPanel>(group, QStringLiteral("predefinded_panel"));
    // The options button sits on a different panel for each kind of head. Both branches are cast
    // to QWidget because a conditional expression needs one common type.
    QWidget* optionsPanel = fwd ? static_cast<QWidget*>(PanelOf<AdvancedSettingsView>(group, "advanced_settings"))
                                : static_cast<QWidget*>(PanelOf<AlgorithmView>(group, "bathy_algorithm"));
    ASSERT_TRUE(tx && presetsPanel && optionsPanel);
    QPushButton* rate = PingRateButton(tx);
    QPushButton* defaultConfig = Child<QPushButton>(presetsPanel, "defaultConfigButton");
    QPushButton* options = Child<QPushButton>(optionsPanel, "optionsButton");
    ASSERT_TRUE(rate && defaultConfig && options);
    // Held through the common preset interface, so the preset row below is the same for both
    // heads.
    std::shared_ptr<PredefinedVeduru> presets;
    if (fwd)
        presets = fwd;
    else
        presets = bathy;
    // Opens the options dialog anew on each call and reads the text of the checked radio button,
    // so it shows what the dialog would tell a user now and not a remembered value.
    const auto edgeShown = [=] {
        QString edge = QStringLiteral("(no dialog)");
        OnOptionsTimingPage(options, [&](QDialog* d) {
            auto* rising = d->findChild<QRadioButton*>(QStringLiteral("radioTriggerRising"));
            auto* falling = d->findChild<QRadioButton*>(QStringLiteral("radioTriggerFalling"));
            edge = rising && rising->isChecked() ? rising->text() : falling && falling->isChecked() ? falling->text()
                                                                                                 : QStringLiteral("(none)");
        });
        return edge;
    };
    const auto shown = [=] { return rate->text() + " / " + edgeShown(); };
    const auto trigger = [=] { return Held(QStringLiteral("set_trigger_mode")); };
    const QString adaptive = QStringLiteral("Adaptive / Rising Edge");
    // The rate a connection, Default Config and a preset end on: adaptive on the bathymetric head
    // as its settings give it; full range on a forward-looking primary, which always starts so.
    const QString factoryShown = fwd ? QStringLiteral("Full Range / Rising Edge") : adaptive;
    // The head's numbers for the texts above: 2 is full range and 3 is adaptive.
    const QString factoryHeld = fwd ? QStringLiteral("2") : QStringLiteral("3");
    const auto chooseAdaptive = [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Adaptive"})); };
    // Full Range is chosen before Adaptive so that Adaptive is a real change on the bathymetric
    // head too, which starts adaptive. The preset row is saved while the rate is adaptive, yet a
    // forward-looking head is expected on full range after applying it. In the last row the
    // falling edge stays chosen in the dialog although the head's mode goes back to 3.
    Run({
        {"Tx Pulse Settings", "pingRateControl", "connection", {}, shown, factoryShown, trigger, factoryHeld},
        {"Tx Pulse Settings", "pingRateControl", "menu Full Range", [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Full Range"})); },
         [=] { return rate->text(); }, "Full Range", trigger, "2"},
        {"Tx Pulse Settings", "pingRateControl", "menu Adaptive", chooseAdaptive, shown, adaptive, trigger, "3"},
        {"Presets", "defaultConfigButton", "click",
         [=] {
             QTest::mouseClick(defaultConfig, Qt::LeftButton);
             Settle();
         },
         shown, factoryShown, trigger, factoryHeld},
        {"Tx Pulse Settings", "pingRateControl", "menu Adaptive (after Default Config)", chooseAdaptive, shown,
         adaptive, trigger, "3"},
        {"Presets", "(preset)", "save, apply",
         [=] {
             presets->CreatePredefined(QStringLiteral("Trigger"));
             Settle();
             // Applying before the save is written could read a preset file that is not there or
             // not complete.
             ASSERT_TRUE(WaitUntil([&] { return presets->GetLastSave().written; }, 10000));
             presets->ApplyPredefined(QStringLiteral("Trigger"));
             Settle();
         },
         shown, factoryShown, trigger, factoryHeld},
        {"Tx Pulse Settings", "pingRateControl", "menu Ext. Trigger",
         [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Ext. Trigger"})); }, shown, "Ext. Trigger / Rising Edge", trigger,
         "4"},
        {"Options › Timing", "radioTriggerFalling", "click, Apply",
         [=] {
             OnOptionsTimingPage(options, [](QDialog* d) {
                 auto* falling = d->findChild<QAbstractButton*>(QStringLiteral("radioTriggerFalling"));
                 // Clicked near the left edge at half height, where the round indicator is. A
                 // radio button reacts only on its indicator and label, so the centre of a
                 // stretched widget may miss both.
                 QTest::mouseClick(falling, Qt::LeftButton, Qt::NoModifier, QPoint(6, falling->height() / 2));
                 QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("applyTimingButton")), Qt::LeftButton);
             });
             Settle();
         },
         shown, "Ext. Trigger / Falling Edge", trigger, "5"},
        {"Tx Pulse Settings", "pingRateControl", "menu Adaptive (falling edge chosen)",
         [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Adaptive"})); }, shown, "Adaptive / Falling Edge", trigger, "3"},
    });
}

// Runs the test once per head. Test names may not contain a dash, so the head names cannot serve
// as suffixes.
INSTANTIATE_TEST_SUITE_P(BothHeadKinds, TriggerModesOnKestro, ::testing::Values("62810-x", "62801-1-b"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The suffix goes by position: index 0 is the first head in the list
                             // above, so reordering the values means changing this as well.
                             return std::string(info.index == 0 ? "Bathymetric" : "ForwardLooking");
                         });

// 62801-1-b, the forward-looking head of scripts/run.sh --forward-looking: the multi-frequency set
// of the connection, AUTO bandwidth without bathymetry, and a fixed rate the head cannot run.
TEST_F(HeadCommandsTable, ForwardLookingPulseFollowsTheRangeAndTheRateShowsWhatTheHeadHolds)
{
    // The pulses of AUTO bandwidth by range: 10 kHz FM below 60 m, CW beyond.
    QFile table(GetConfigFolder() + QStringLiteral("SurveyType.ini"));
    // Written before Connect, since the connection already sends a pulse for the stored range.
    ASSERT_TRUE(table.open(QIODevice::WriteOnly)) << table.fileName().toStdString();
    // Each range is the upper end of its entry. A range of 50 m falls in the first, 10 kHz and 300
    // us; 70 m is past 60 and falls in the second, 0 kHz (CW) and 500 us. The two entries differ
    // in both values, so a change of range across 60 m is visible in the pulse.
    table.write("[freq2rangebwst]\n"
                "1\\frequency=1000\n"
                "1\\range2bwst\\1\\range=60\n1\\range2bwst\\1\\bandwidth=10\n1\\range2bwst\\1\\sweeptime=300\n"
                "1\\range2bwst\\2\\range=1000\n1\\range2bwst\\2\\bandwidth=0\n1\\range2bwst\\2\\sweeptime=500\n"
                "1\\range2bwst\\size=2\n"
                "size=1\n");
    // Closing flushes the buffered text, so the program finds a complete table.
    table.close();
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62801-1-b")));
    auto* settings = PanelOf<AdvancedSettingsView>(FwdPanelGroup, QStringLiteral("advanced_settings"));
    auto* tx = PanelOf<TxPulseView>(FwdPanelGroup, QStringLiteral("tx_pulse_settings"));
    ASSERT_TRUE(settings && tx);
    EditableDoubleSlider* stop = Child<EditableDoubleSlider>(settings, "rangeControl");
    EditableDoubleSlider* resolution = Child<EditableDoubleSlider>(tx, "resolutionSlider");
    QPushButton* autoButton = Child<QPushButton>(tx, "autoBandwidth");
    QPushButton* rate = PingRateButton(tx);
    ASSERT_TRUE(stop && resolution && autoButton && rate);
    ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled() && autoButton->isEnabled(); }, 20000));

    const QString pulse = QStringLiteral("Tx Pulse Settings");
    // The factory's AUTO bandwidth: the connection sends the pulse of the stored range.
    RunRow({pulse, "autoBandwidth", "connection", {}, [=] { return Checked(autoButton); }, "on",
            [=] { return HeldPulse(); }, PulseForRange(fwd->GetFWDState().stopRange)});
    // The second multi-frequency set the connection sent is the head's.
    RunRow({pulse, "(connection)", "set_msb2 of the connection", {}, [=] { return Refusals() + " refused"; },
            "0 refused", [=] { return Numbers(query.Ask(QStringLiteral("set_msb2"))); },
            Numbers(LastSent(QStringLiteral("set_msb2")))});

    // 50 m lies in the FM entry of the table, which the AUTO rows further down rely on.
    Run({
        {QStringLiteral("Advanced Settings"), "rangeControl", "type 50, Enter", [=] { Type(stop, "50"); },
         [=] { return Shown(stop); }, "50", [=] { return HeldNumber(QStringLiteral("range"), 1, 0); }, "50"},
    });
    // The button toggles, so it is clicked only when AUTO is on; a click from off would switch it
    // on and the manual rows would not be manual.
    if (autoButton->isChecked())
        RunRow({pulse, "autoBandwidth", "click (off)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
                [=] { return Checked(autoButton); }, "off",
                [=] { return Checked(autoButton); }, "off"});
    // A manual resolution of 18.8 cm in FM is a 4 kHz pulse.
    QComboBox* bands = Child<QComboBox>(tx, "wideBandControl");
    ASSERT_TRUE(bands);
    RunRow({pulse, "wideBandControl", "choose FM Long range",
            [=] {
                const int index = bands->findText(QStringLiteral("FM Long range"));
                // Setting the index a combo box already has emits nothing, so in that case the
                // signal is sent by hand and the choice still reaches the program.
                if (bands->currentIndex() == index)
                    emit bands->currentIndexChanged(index);
                else
                    bands->setCurrentIndex(index);
            },
            [=] { return bands->currentText() + ", up to " + QString::number(resolution->GetMaximum()) + " cm"; },
            "FM Long range, up to 37.5 cm",
            [=] { return HeldNumber(QStringLiteral("set_tx"), 3, 0) + " us"; }, "500 us"});
    // (The panel's refresh from the band change lands before the typing.)
    RunRow({pulse, "resolutionSlider", "type 18.8, Enter",
            [=] {
                Settle();
                // The range resolution of an FM pulse is the sound speed over twice the bandwidth:
                // about 1500 / (2 × 4000) = 0.1875 m. So 18.8 cm reads back as 4 kHz when rounded
                // to no decimals.
                Type(resolution, "18.8");
            },
            [=] { return Shown(resolution); }, "18.8", [=] { return HeldNumber(QStringLiteral("set_tx"), 1, 0); },
            "4"});
    const QString at50 = PulseForRange(50), at70 = PulseForRange(70);
    // The manual pulse is 4 kHz and 500 us, the table's at 50 m is 10 kHz and 300 us. Were they
    // equal, the row that switches AUTO on would pass without the head receiving anything.
    EXPECT_NE(at50, HeldPulse()) << "the range's pulse is the manual one: the rows show nothing";
    Run({
        {pulse, "autoBandwidth", "click (on)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
         [=] { return Checked(autoButton); }, "on", [=] { return HeldPulse(); }, at50},
        {QStringLiteral("Advanced Settings"), "rangeControl", "type 70, Enter (AUTO on)",
         [=] {
             // Lets the changes from switching AUTO on reach the panel before a new range is typed
             // into it.
             Settle();
             Type(stop, "70");
         },
         [=] { return Shown(stop); }, "70", [=] { return HeldPulse(); }, at70},
    });
    // Default Config and a preset with AUTO on end on the pulse of their range.
    auto* presetsPanel = PanelOf<PredefinedPanel>(FwdPanelGroup, QStringLiteral("predefinded_panel"));
    QPushButton* defaultConfig = Child<QPushButton>(presetsPanel, "defaultConfigButton");
    ASSERT_TRUE(defaultConfig);
    Run({
        {QStringLiteral("Presets"), "defaultConfigButton", "click (AUTO on)",
         [=] {
             QTest::mouseClick(defaultConfig, Qt::LeftButton);
             Settle();
         },
         [=] { return Checked(autoButton); }, "on",
         [=] {
             // Default Config may change the stop range, so the expected pulse is looked up when
             // the row is read and not when the table is built. The result is a fixed phrase on a
             // match and both pulses on a mismatch.
             const QString range = PulseForRange(fwd->GetFWDState().stopRange), held = HeldPulse();
             return held == range ? QStringLiteral("the range's pulse") : held + " (the range's: " + range + ")";
         },
         "the range's pulse"},
        {QStringLiteral("Presets"), "(preset)", "save, apply (AUTO on)",
         [=] {
             fwd->CreatePredefined(QStringLiteral("Auto"));
             Settle();
             // As with the other presets, the file must be written before it is applied.
             ASSERT_TRUE(WaitUntil([&] { return fwd->GetLastSave().written; }, 10000));
             fwd->ApplyPredefined(QStringLiteral("Auto"));
             Settle();
         },
         [=] { return Checked(autoButton); }, "on",
         [=] {
             const QString range = PulseForRange(fwd->GetFWDState().stopRange), held = HeldPulse();
             return held == range ? QStringLiteral("the range's pulse") : held + " (the range's: " + range + ")";
         },
         "the range's pulse"},
    });

    // kestro's slowest rate at its sample rate is 1.2 Hz: the button names both rates; a rate the
    // head runs reads plainly.
    Run({
        {pulse, "pingRateControl", "menu Fixed > 1 Hz", [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Fixed", "1 Hz"})); },
         [=] { return rate->text(); }, "Fixed: 1.2 Hz (1 Hz asked)",
         [=] { return Numbers(query.Ask(QStringLiteral("set_rate"))); }, "1.2"},
        {pulse, "pingRateControl", "menu Fixed > 2 Hz", [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Fixed", "2 Hz"})); },
         [=] { return rate->text(); }, "Fixed: 2 Hz", [=] { return Numbers(query.Ask(QStringLiteral("set_rate"))); },
         "2"},
    });
    // Placed last so that the count takes in the replies to every row above. There is nothing to
    // read back from the head, so both texts of that column are empty.
    RunRow({pulse, "(all rows)", "replies since the connection", {}, [=] { return Refusals() + " refused"; },
            "0 refused", [] { return QString(); }, QString()});
}

}  // namespace
