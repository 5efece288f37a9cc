// The setting commands of the live machine against kestro: the head commands each writes, in
// order, and what the state holds after kestro's replies; bursts of one command from another
// thread; the range and transmitter rules.

#include "CommandFixture.h"

#include "services/FilePath.h"
#include "support/LogCapture.h"

#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <cmath>
#include <vector>

namespace {

// One row of the table in the first test: Sends runs call, LinesMatch compares what went out with
// lines, then stored is asked. An empty lines list is a claim of its own: the call must write
// nothing to the head.
struct CommandCase {
    const char* name;
    std::function<void(SonarDataMachine*)> call;
    QStringList lines;  // the head commands written, in order (a line without a blank: the word only)
    // Gets the whole fixture, so a row can look at Setup() and State() together. A row whose check
    // just returns true relies on the written lines alone.
    std::function<bool(const ConnectedKestro&)> stored;
};

// Each expected line is matched exactly; an expected word alone matches a line of that word.
bool LinesMatch(const QStringList& expected, const QStringList& actual) {
    // Unequal lengths fail before the loop, which can then index both lists by one counter. This
    // also makes an empty expectation match only an empty result.
    if (expected.size() != actual.size()) return false;
    for (int i = 0; i < expected.size(); ++i) {
        // The comparison binds tighter than the conditional, so each branch is a whole test.
        // "set_rate 1.5" must equal the line sent, while "set_rate" is compared with the first
        // word only and accepts "set_rate 1.5" as well as "set_rate 10".
        if (expected[i].contains(QLatin1Char(' ')) ? actual[i] != expected[i]
                                                     : actual[i].section(QLatin1Char(' '), 0, 0) != expected[i])
            return false;
    }
    return true;
}

using CommandsOnKestro = ConnectedKestro;

// All rows run on one connection, one after the other, so each starts from the state the rows
// before it left behind.
TEST_F(CommandsOnKestro, EachCommandSendsItsHeadCommandsAndStoresTheConfirmedValues) {
    Connect();
    // The order of the rows matters. The falling edge is sent as mode 5 because the row before
    // chose the external mode, and the opening-angle row finds direction 10 because
    // ChangeDirection stored it. Moving or removing a row can change what later ones must expect.
    const std::vector<CommandCase> cases = {
        {"ChangeFocusDistance", [](SonarDataMachine* m) { m->ChangeFocusDistance(12.5); }, {"set_focus 12.5"},
         [](const ConnectedKestro& t) { return t.Setup().focus == 12.5f; }},
        {"ChangeTestPoint", [](SonarDataMachine* m) { m->ChangeTestPoint(2); }, {"set_tp 2"},
         [](const ConnectedKestro& t) { return t.Setup().test_point == 2; }},
        {"SetAutoGain", [](SonarDataMachine* m) { m->SetAutoGain(1); }, {"autogain 1"},
         [](const ConnectedKestro& t) { return t.Setup().autogain == 1; }},
        {"SetGain", [](SonarDataMachine* m) { m->SetGain(20); }, {"set_gain 20"},
         [](const ConnectedKestro& t) { return t.Setup().gain == 20; }},
        {"SetBathyAmpPhase", [](SonarDataMachine* m) { m->SetBathyAmpPhase(3); }, {"set_mix 3"},
         [](const ConnectedKestro& t) { return t.Setup().amp_phase == 3; }},
        {"ChangeStatThreshold", [](SonarDataMachine* m) { m->ChangeStatThreshold(4, 5, 6); }, {"stat_threshold 4 5 6"},
         [](const ConnectedKestro& t) {
             // Three different numbers, so that two limits stored in each other's place would be
             // noticed.
             return t.Setup().group_size == 4 && t.Setup().colin_limit == 5 && t.Setup().intensity_limit == 6;
         }},
        // This head has no steerable transmitter: kestro confirms direction 0, opening 0 and one beam,
        // and those are the values stored.
        {"ChangeVexaDirection", [](SonarDataMachine* m) { m->ChangeVexaDirection(5.0f); }, {"set_tx_direction 5"},
         [](const ConnectedKestro& t) { return t.State()->GetTxDirection() == 0.0f; }},
        {"ChangeVexaOpeningAngle", [](SonarDataMachine* m) { m->ChangeVexaOpeningAngle(10.0f); },
         {"set_tx_opening_angle 10"}, [](const ConnectedKestro& t) { return t.State()->GetTxOpeningAngle() == 0.0f; }},
        {"ChangeVexaBeamNumber", [](SonarDataMachine* m) { m->ChangeVexaBeamNumber(4); }, {"set_tx_beam_number 4"},
         [](const ConnectedKestro& t) { return t.State()->GetTxBeamNumber() == 1; }},
        {"StopVexaScanning", [](SonarDataMachine* m) { m->StopVexaScanning(); },
         {"set_tx_beam_number 1", "set_tx_direction 0", "set_tx_opening_angle 0"},
         [](const ConnectedKestro& t) {
             // The three rows before already leave these values, so here it is the three expected
             // lines, in their order, that show the call at work.
             return t.State()->GetTxBeamNumber() == 1 && t.State()->GetTxDirection() == 0.0f &&
                    t.State()->GetTxOpeningAngle() == 0.0f;
         }},
        {"ChangeTxAperture", [](SonarDataMachine* m) { m->ChangeTxAperture(ApertureLarge); }, {"set_tx_aperture 64 1"},
         [](const ConnectedKestro&) { return true; }},
        {"SetFollowBDA", [](SonarDataMachine* m) { m->SetFollowBDA(true); }, {"set_tp_range -1"},
         [](const ConnectedKestro& t) { return t.Setup().tp_range == -1.0 && t.State()->GetS7kSettings().limit_7042; }},
        {"SetFollowBDA off", [](SonarDataMachine* m) { m->SetFollowBDA(false); }, {"set_tp_range 2"},
         [](const ConnectedKestro& t) { return t.Setup().tp_range == 2.0 && !t.State()->GetS7kSettings().limit_7042; }},
        {"SetSonarTiming", [](SonarDataMachine* m) { m->SetSonarTiming(0, QString()); }, {"set_time_source 0"},
         [](const ConnectedKestro& t) { return t.State()->GetTimingSource().source == 0; }},
        {"ChangeSoundVelocity", [](SonarDataMachine* m) { m->ChangeSoundVelocity(1480.0f); }, {"sound_velocity 1480"},
         [](const ConnectedKestro& t) { return t.State()->GetSoundVelocity() == 1480.0f; }},
        {"SetPingAndTriggerMode external", [](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingModeExternal, TriggerMode::Internal); },
         {"set_trigger_mode 4"},
         [](const ConnectedKestro& t) { return t.State()->GetPingMode() == 4 && t.Setup().trigger_mode == 4; }},
        {"SetTriggerEdge falling", [](SonarDataMachine* m) { m->SetTriggerEdge(TriggerEdgeFalling); },
         {"set_trigger_mode 5"},
         [](const ConnectedKestro& t) { return t.State()->GetTriggerEdge() == 1 && t.Setup().trigger_mode == 5; }},
        {"SetPingAndTriggerMode continuous", [](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingModeContinuous, TriggerMode::Internal); },
         {"set_trigger_mode 0"}, [](const ConnectedKestro& t) { return t.Setup().trigger_mode == 0; }},
        {"SetTriggerEdge outside external mode", [](SonarDataMachine* m) { m->SetTriggerEdge(TriggerEdgeRising); }, {},
         [](const ConnectedKestro& t) { return t.State()->GetTriggerEdge() == 0; }},
        // Rates from 1 Hz are sent as chosen; below 1 Hz the head's own rate is sent back.
        {"ChangePingRate(1)", [](SonarDataMachine* m) { m->ChangePingRate(1.0f); }, {"set_rate 1"},
         [](const ConnectedKestro& t) { return t.State()->GetMaxPingRate() == 1.0f && t.State()->GetPingRate() >= 1.0f; }},
        {"ChangePingRate(1.5)", [](SonarDataMachine* m) { m->ChangePingRate(1.5f); }, {"set_rate 1.5"},
         [](const ConnectedKestro& t) { return t.State()->GetMaxPingRate() == 1.5f && t.State()->GetPingRate() == 1.5f; }},
        {"ChangePingRate(0.5)", [](SonarDataMachine* m) { m->ChangePingRate(0.5f); }, {"set_rate", "set_rate 1.5"},
         [](const ConnectedKestro& t) { return t.State()->GetMaxPingRate() == 0.5f && t.State()->GetPingRate() == 1.5f; }},
        {"ChangeDirection", [](SonarDataMachine* m) { m->ChangeDirection(10.0); }, {"direction 10", "range"},
         [](const ConnectedKestro& t) { return t.State()->GetDirection() == 10.0; }},
        {"ChangeOpeningAngle(0.5)", [](SonarDataMachine* m) { m->ChangeOpeningAngle(0.5); },
         {"direction", "set_gate_opening_angle 0", "opening_angle 1", "range", "set_rate", "set_rate"},
         [](const ConnectedKestro& t) { return t.State()->GetDirection() == 10.0; }},
        {"SetGateTilt", [](SonarDataMachine* m) { m->SetGateTilt(5.0); }, {"set_gate_tilt -5", "set_sidescan_split"},
         [](const ConnectedKestro& t) { return t.Setup().tilt_angle == 5.0f; }},
        // The head answers these in other forms than they are sent in: the values it answers are
        // stored, the others as sent.
        {"ChangeGains", [](SonarDataMachine* m) { m->ChangeGains(12, 2, 3, 4); }, {"set_gain 12 2 3 4"},
         [](const ConnectedKestro&) { return true; }},
        {"SetGain after ChangeGains", [](SonarDataMachine* m) { m->SetGain(20); }, {"set_gain 20"},
         [](const ConnectedKestro& t) { return t.Setup().gain == 20; }},
        {"ChangeVga", [](SonarDataMachine* m) { m->ChangeVga(1.5, 2.5); }, {"set_vga 1.5 2.5"},
         [](const ConnectedKestro& t) { return t.Setup().vga_ramp == 50.0 && t.Setup().vga_second == 2.5; }},
        {"display preferences", [](SonarDataMachine* m) {
             // These settings concern the display and the gates' automatic mode; the empty list of
             // lines requires that none of them reaches the head. One call makes all the changes,
             // and the check below reads them back together.
             m->ChangeBottomPointSize(7);
             m->ChangeDisplayTextSize(14);
             m->ChangeWedgeDisplayPreference(WedgeLeft);
             m->ChangeUnitSystem(Imperial);
             m->EnableGraphicalZoom(true);
             m->EnableAcousticZoom(true);
             m->SetAutoAdaptiveGates(true);
         }, {},
         [](const ConnectedKestro& t) {
             SonarStateManager* s = t.State();
             // The enumerators are compared by their stored numbers: WedgeLeft reads back as 2 and
             // Imperial as 1.
             return s->GetBottomPointSize() == 7 && s->GetDisplayTextSize() == 14 && s->GetWedgeDisplayPreference() == 2 &&
                    s->GetUnitSystem() == 1 && s->GetGraphicalZoom() && s->GetAcousticZoom() &&
                    s->GetAutoAdaptiveGatesEnabled();
         }},
        {"7k settings", [](SonarDataMachine* m) {
             // Settings of the 7k server, again without a head command. The upper limit is
             // switched on and the lower one off, so a mix-up of the two flags would show.
             m->S7kServerSetAutoStart(false);
             m->S7kServerSetForcePush(true);
             m->S7kServerSetMultiDetectPoints(true, false);
             m->SetS7kRealTimeExport(false);
             m->S7kServerSetPort(7100);
         }, {},
         [](const ConnectedKestro& t) {
             // Taken as a copy, so all six fields below come from one reading of the state.
             const S7kSettings s = t.State()->GetS7kSettings();
             return !s.auto_start && s.force_push && s.md_enable_upper && !s.md_enable_lower && !s.real_time_export &&
                    s.port == 7100;
         }},
        // The head's usual rate again: the stored setup is the next test's.
        {"ChangePingRate(10)", [](SonarDataMachine* m) { m->ChangePingRate(10.0f); }, {"set_rate 10"},
         [](const ConnectedKestro& t) { return t.State()->GetPingRate() == 10.0f; }},
    };
    for (const CommandCase& c : cases) {
        // Cleared for each row, so the errors checked and the replies printed below belong to this
        // row's command and not to an earlier one.
        errors.clear();
        replies.clear();
        // The state is read right after this returns, with no wait in between, so the table relies
        // on Sends to come back only once the replies have been taken in.
        const QStringList lines = Sends(c.call);
        // A mismatch does not end the loop. As later rows build on earlier ones, one failure can
        // bring others after it; start with the first one reported.
        EXPECT_TRUE(LinesMatch(c.lines, lines))
            << c.name << ": sent " << lines.join(" | ").toStdString() << "; expected " << c.lines.join(" | ").toStdString();
        EXPECT_TRUE(c.stored(*this)) << c.name << ": state not as confirmed; replies "
                                     << replies.join(" | ").toStdString();
        // No error may be reported even where the head confirms something else than was asked, as
        // when direction 5 is answered with 0.
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(" | ").toStdString();
    }
}

// The parts of this test build on each other: the limits and the gate mode one part leaves are the
// starting point of the next.
TEST_F(CommandsOnKestro, RangeLimitsFollowTheGateModeAndThePadding) {
    auto m = Connect();
    // Gate mode 0 makes the filter calls below change the ranges; in mode 1 the same
    // ChangeLowerFilter sets the stop depth, as the last part shows.
    Sends([](SonarDataMachine* m) { m->ChangeGateMode(0); });
    Sends([](SonarDataMachine* m) { m->ChangeUpperFilter(1.0); });

    // The padding is added to both stops while sending; the state keeps the unpadded limits.
    m->SetPadding(5.0);
    // The line splits into the word "range" and four numbers. Items 2 and 4 are the two stops: a
    // limit of 30 with a padding of 5 goes out as 35 in both, while the state still says 30.
    QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeLowerFilter(30.0); });
    ASSERT_FALSE(lines.isEmpty());
    const QStringList values = lines[0].split(QLatin1Char(' '));
    // Fatal on a mismatch, because the items are then read by index.
    ASSERT_EQ(values.size(), 5) << lines[0].toStdString();
    EXPECT_EQ(values[2], "35");
    EXPECT_EQ(values[4], "35");
    EXPECT_EQ(State()->GetStopRange(), 30.0);
    // Taken off again for the next part; with a padding of 5 its stop of 40 would go out as 45 and
    // the expected prefix would not match.
    m->SetPadding(0.0);

    // A start at or beyond the stop range is put 0.1 before it.
    Sends([](SonarDataMachine* m) { m->ChangeLowerFilter(40.0); });
    // The stop has to be 40 before the start is moved, since the corrected start is worked out
    // from it.
    ASSERT_EQ(State()->GetStopRange(), 40.0);
    // 50 lies beyond the stop of 40, so the start becomes 40 - 0.1 = 39.9. The stop itself does
    // not move to make room.
    lines = Sends([](SonarDataMachine* m) { m->ChangeUpperFilter(50.0); });
    ASSERT_EQ(lines.size(), 1) << lines.join(" | ").toStdString();
    // The blank that ends the prefix makes 40 match as a whole number; "range 39.9 400" or "range
    // 39.9 40.5" would not pass.
    EXPECT_TRUE(lines[0].startsWith("range 39.9 40 ")) << lines[0].toStdString();
    // The state takes the corrected start too, not the 50 asked for. The small tolerance is there
    // because 0.1 has no exact binary form.
    EXPECT_NEAR(State()->GetStartRange(), 39.9, 1e-9);

    // Depth gating: the stop range sent is 1000000, the range window follows the depths.
    Sends([](SonarDataMachine* m) { m->ChangeGateMode(1); });
    EXPECT_EQ(State()->GetGuiGateMode(), 1);
    // The same call as in range gating now lands in the stop depth: 60 is stored there.
    lines = Sends([](SonarDataMachine* m) { m->ChangeLowerFilter(60.0); });
    ASSERT_FALSE(lines.isEmpty());
    // Compared as a number, so the way the value is written does not matter. If the item is
    // missing, value(2) gives an empty string, which converts to 0 and fails the check instead of
    // reading past the list.
    EXPECT_EQ(lines[0].split(QLatin1Char(' ')).value(2).toDouble(), 1000000.0) << lines[0].toStdString();
    EXPECT_EQ(State()->GetStopDepth(), 60.0);
}

TEST_F(CommandsOnKestro, TransmitSettingsWithinATenthAreSentOnce) {
    Connect();
    // Starting from the current settings leaves the frequency as the only difference in the first
    // change.
    TxPulseSettings tx = State()->GetTxSettings();
    // A step of 10 is far above a tenth, so this change must go out, with the decimation ahead of
    // the pulse.
    tx.frequency += 10;
    QStringList lines = Sends([tx](SonarDataMachine* m) { m->ChangeTxSettings(tx); });
    EXPECT_EQ(Words(lines), QStringList({"set_mf_decimation", "set_tx"}));
    // Four fields are moved by 0.05 each. Every one stays within the tenth, so the settings as a
    // whole still count as those already sent.
    TxPulseSettings near = tx;
    near.frequency += 0.05;
    near.bandwidth += 0.05;
    near.sweep_time += 0.05;
    near.requested_frequency += 0.05;
    // Covers both kinds of repeat: exactly the settings sent before, then the slightly shifted
    // ones. Neither may write a line.
    lines = Sends([tx, near](SonarDataMachine* m) {
        m->ChangeTxSettings(tx);
        m->ChangeTxSettings(near);
    });
    EXPECT_TRUE(lines.isEmpty()) << lines.join(" | ").toStdString();
}

// A stored state with streaming mode 4 while sidescan is displayed, replayed on connection: the
// refused mode 4 falls back to the recorded mode, which is 4 itself, so it changes nothing; the
// sidescan display replayed next switches to mode 0.
TEST_F(CommandsOnKestro, StoredModeFourWithSidescanDisplayedIsReplayedOnce) {
    // The stored state has to be in place before Connect, as the connection is what replays it.
    SettingsPtr sonar = OpenSonarSettings(SonarId(), true);
    sonar->setValue("Gui/streaming_mode", 4);
    sonar->setValue("Gui/display_sidescan", true);
    sonar->sync();
    // Created ahead of Connect, because the message looked for is logged while the stored state is
    // being replayed.
    LogCapture log("SonarDataMachine");
    Connect();
    // The refused mode does not keep the connection from completing, and it is reported once.
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(log.Has("mode 4 is recorded while sidescan is displayed"));
    EXPECT_TRUE(State()->GetDisplaySideScan());
    EXPECT_EQ(State()->GetStreamingMode(), int(SideScanStreaming));
    // Mode 4 asked for now keeps the recorded mode.
    Sends([](SonarDataMachine* m) { m->SetStreamingMode(NoSideScanStreaming); });
    EXPECT_EQ(State()->GetStreamingMode(), int(SideScanStreaming));
}

// Twenty calls are made while the machine's thread cannot act on any of them; when it runs again,
// one head command with the last values must be all that remains.
TEST_F(CommandsOnKestro, BurstFromAnotherThreadSendsTheLastGainsOnce) {
    Connect();
    // The machine thread is held until the whole burst has been issued.
    QSemaphore held;
    // Queued, so this returns at once; the machine's event loop runs the lambda later and blocks
    // in acquire. Commands issued from now on pile up behind it until held is released.
    QMetaObject::invokeMethod(machine.get(), [&held] { held.acquire(); }, Qt::QueuedConnection);
    QThread caller;
    QObject worker;
    // A functor invoked on an object runs in the thread that object lives in, so this move is what
    // puts the burst on the other thread.
    worker.moveToThread(&caller);
    caller.start();
    const int from = sent.size();
    SonarDataMachine* m = machine.get();
    // The blocking connection makes the test wait until all twenty calls have been issued. It
    // needs the worker in another thread: with both sides in the same one it would wait for
    // itself.
    QMetaObject::invokeMethod(&worker, [m] {
        // All four values of a call are the same number, so a line put together from two different
        // calls would be visible.
        for (int i = 1; i <= 20; ++i) m->ChangeGains(double(i), i, i, i);
    }, Qt::BlockingQueuedConnection);
    // The thread must have ended before the QThread object goes out of scope; destroying a running
    // one aborts the program.
    caller.quit();
    caller.wait();
    // Releasing earlier would let the machine send some gains before the last were issued, and
    // more than one line could appear.
    held.release();
    Flush();
    // The whole tail since the start of the burst is compared, so a line for any of the first
    // nineteen calls would fail as well.
    EXPECT_EQ(sent.mid(from), QStringList({"set_gain 20 20 20 20"}));
}

TEST_F(CommandsOnKestro, PredefinedSettingsOnASecondaryHeadTriggerExternally) {
    // The same preset is created and applied with both privileges; only the privilege differs
    // between the rounds.
    for (int privilege : {0, 1}) {
        // The second round drops the first machine, with Cleanup before the last reference is let
        // go, and counts connections from zero again.
        if (machine) {
            machine->Cleanup();
            machine.reset();
            connected = 0;
        }
        Connect(privilege);
        // Trigger mode 2 is set before the preset is made, so the preset holds 2 whatever the
        // privilege is.
        Sends([](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingModeContinuous, TriggerMode::Mode(2)); });
        // The unary plus hands the macro a promoted temporary instead of the field itself, which
        // also works for a bit-field or a character-sized one.
        ASSERT_EQ(+Setup().trigger_mode, 2);
        machine->CreatePredefined("TwoHeads");
        // There is no wait after CreatePredefined: presets are written in command order, so the
        // file exists by the time it is applied.
        const QStringList lines = Sends([](SonarDataMachine* m) { m->ApplyPredefined("TwoHeads"); });
        QString trigger;
        // Keeps the last trigger line if there are several. With none the string stays empty and
        // the comparison below fails.
        for (const QString& line : lines)
            if (line.startsWith("set_trigger_mode ")) trigger = line;
        // Privilege 0 replays the stored 2. Privilege 1 sends 4 instead, the number the external
        // ping mode sends in the table test.
        EXPECT_EQ(trigger, privilege == 0 ? "set_trigger_mode 2" : "set_trigger_mode 4") << "privilege " << privilege;
        EXPECT_EQ(+Setup().trigger_mode, privilege == 0 ? 2 : 4);
    }
}

// Presets are written on the machine's thread, in the order of the commands around them: each
// file holds one whole state (the one before the later command), and every preset of a quick
// series is written, then announced.
TEST_F(CommandsOnKestro, PresetsAreWrittenOnTheMachineThreadInCommandOrder) {
    Connect();
    Sends([](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingModeContinuous, TriggerMode::Mode(2)); });
    ASSERT_EQ(+Setup().trigger_mode, 2);
    QStringList created;
    // The signal's receiver lives in the test's thread, so created is filled there and needs no
    // lock. Being declared after created, it is destroyed first, which ends the connection while
    // the list still exists.
    QObject context;
    QObject::connect(machine.get(), &SonarDataMachine::PredefinedCreated, &context,
                     [&](QString name, bool written) { created << name + (written ? "" : " failed"); });
    const int kind = machine->GetSonarInfo()->GetModelKind();
    QSemaphore held;
    QMetaObject::invokeMethod(machine.get(), [&held] { held.acquire(); }, Qt::QueuedConnection);
    // All three calls wait behind the held lambda. "Before" must still record mode 2 although mode
    // 1 has been asked for by the time it is written.
    machine->CreatePredefined("Before");
    machine->SetPingAndTriggerMode(PingModeContinuous, TriggerMode::Mode(1));
    machine->CreatePredefined("After");
    // The machine's thread is still blocked here, so a file could only come from the thread that
    // made the call.
    EXPECT_FALSE(QFile::exists(GetPredefinedSettingsFile(kind, "Before"))) << "not written by the caller";
    held.release();
    Flush();
    // Checks the order and the outcome at once: a preset that could not be written would appear as
    // "Before failed".
    EXPECT_EQ(created, QStringList({"Before", "After"}));
    struct Field {
        const char* preset;
        const char* key;
        int value;
    } fields[] = {{"Before", "Config/trigger_mode", 2}, {"After", "Config/trigger_mode", 1}};
    // If the state were read only after the whole series, both files would say 1; the 2 in
    // "Before" shows it was taken between the commands.
    for (const Field& f : fields) {
        SettingsPtr preset = OpenIniFile(GetPredefinedSettingsFile(kind, f.preset));
        EXPECT_EQ(preset->value(f.key).toInt(), f.value) << f.preset << " " << f.key;
    }
}

}  // namespace

namespace {

// Has nc try a connection on loopback without sending data; exit code 0 means that something
// accepts there. The calling thread is blocked meanwhile, for up to five seconds.
bool PortListens(int port) {
    QProcess nc;
    nc.start("nc", {"-z", "127.0.0.1", QString::number(port)});
    nc.waitForFinished(5000);
    return nc.exitStatus() == QProcess::NormalExit && nc.exitCode() == 0;
}

TEST_F(CommandsOnKestro, CommandServiceWithABusyImagePortListensOnNeitherPort) {
    Connect();
    const int commandPort = 24051, imagePort = 24052;
    // The service is stopped before its ports are changed, so that the start further down is the
    // one that opens the new pair.
    Sends([=](SonarDataMachine* m) {
        m->StartCommandService(false);
        m->SetCommandServiceParams(commandPort, imagePort);
    });
    // Without this the later check on the command port would prove nothing, as another program
    // might hold it.
    ASSERT_FALSE(PortListens(commandPort));
    QProcess holder;
    // Occupies the image port. The fork option keeps socat listening after a connection; otherwise
    // the first probe by PortListens would use the listener up.
    holder.start("socat", {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(imagePort), "-"});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process need not be listening yet, so the port itself is probed until it answers.
    ASSERT_TRUE(WaitUntil([&] { return PortListens(imagePort); }));

    Sends([](SonarDataMachine* m) { m->StartCommandService(true); });
    // One failed port means the service as a whole is not listening, yet the ports asked for stay
    // recorded in the state.
    EXPECT_FALSE(State()->GetCommandServiceParams().listening);
    EXPECT_EQ(State()->GetCommandServiceParams().command_port, commandPort);
    EXPECT_FALSE(PortListens(commandPort)) << "the command port stays open after the image port failed";
    // Ended and waited for, so the port is free at the last check. Silence there then means the
    // service has not taken the image port over later.
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(PortListens(imagePort));
}

}  // namespace

namespace {

// Follows values[5] of the 7k settings through its three results here: 1 while the server listens,
// 0 after it is switched off and 2 when the start fails.
TEST_F(CommandsOnKestro, SevenKServerStateFollowsItsListening) {
    Connect();
    Sends([](SonarDataMachine* m) {
        // The port comes first, so that the server opens on it when it is switched on.
        m->S7kServerSetPort(24061);
        m->S7kServerOn(true);
    });
    EXPECT_EQ(State()->GetS7kSettings().values[5], 1);
    EXPECT_TRUE(PortListens(24061));
    Sends([](SonarDataMachine* m) { m->S7kServerOn(false); });
    EXPECT_EQ(State()->GetS7kSettings().values[5], 0);
    EXPECT_FALSE(PortListens(24061));

    // A port held by another listener: the server state says the start failed.
    QProcess holder;
    // A different port from the one above, so the server's own earlier socket plays no part in the
    // failure.
    holder.start("socat", {"TCP-LISTEN:24062,bind=127.0.0.1,reuseaddr,fork", "-"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return PortListens(24062); }));
    Sends([](SonarDataMachine* m) {
        m->S7kServerSetPort(24062);
        m->S7kServerOn(true);
    });
    EXPECT_EQ(State()->GetS7kSettings().values[5], 2);
    holder.kill();
    holder.waitForFinished();
}

}  // namespace
