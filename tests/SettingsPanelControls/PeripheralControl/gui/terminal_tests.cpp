// The rotator terminal and its panel: buttons, modes, calculator, lists and stored settings,
// against the python unit stand-in.

#include "SettingsPanelControls/PeripheralControl/gui/PeripheralToolPanel.h"
#include "TerminalTestSupport.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "support/LogCapture.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using terminaltest::Bench;
using terminaltest::Find;

namespace {

// Turns commands as the terminal shows them into the bytes expected on the line. In the shown form
// the line end is four characters, backslash r backslash n; here it becomes CR LF, so the 14
// characters of a shown #AMRL0000R command become 12 bytes.
QByteArray Bytes(const QStringList& commands)
{
    QByteArray bytes;
    for (QString c : commands) bytes += c.replace(R"(\r\n)", "\r\n").toLatin1();
    return bytes;
}

// A jog moves as long as the button is held: the press sends the move, the release sends a stop
// and then an angle query that refreshes the label. The stop button sends only on release, and to
// both motors, pan (#) before tilt ($).
TEST(RotatorTerminal, JogButtonsStopOnReleaseAndEStopActsOnRelease)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    auto* left = Find<QPushButton>(t, "leftIncrementButton");
    QTest::mousePress(left, Qt::LeftButton);
    EXPECT_EQ(bench.Sent(), QStringList{R"(#AMMB0000W\r\n)"});
    QTest::mouseRelease(left, Qt::LeftButton);
    const QStringList jog{R"(#AMMB0000W\r\n)", R"(#AMST0000W\r\n)", R"(#AMRL0000R\r\n)"};
    EXPECT_EQ(bench.Sent(), jog);
    // The comparison covers everything the unit received since it started, so one extra byte on
    // the line fails it too.
    EXPECT_TRUE(bench.unit->WaitReceived(Bytes(jog)));
    // The stand-in stands at 5119 counts: the angle reply reaches the label and the history.
    EXPECT_TRUE(bench.WaitHistory("Parsed to mean: PanAngle=90.022"));
    // With the calibration of the Bench, (5119 - 4095) / 11.375 gives 90.022. The history shows
    // three decimals, the label one.
    EXPECT_EQ(Find<QLabel>(t, "panAngleLabel")->text(), "90.0");
    EXPECT_EQ(Find<QLabel>(t, "tiltAngleLabel")->text(), QString::fromUtf8("\u2014"));  // no tilt read yet
    const QStringList history = bench.History();
    const int at = history.indexOf("Parsed to mean: PanAngle=90.022");
    // The two rows before this one are read next, so the test must end here if they do not exist.
    ASSERT_GE(at, 2);
    EXPECT_EQ(history[at - 2], R"(Sent: #AMRL0000R\r\n)");
    EXPECT_EQ(history[at - 1], "Received #AMRL5119R");

    // Forgets the jog, so the comparisons below see the stop button's commands alone.
    bench.sent->clear();
    auto* stop = Find<QPushButton>(t, "stopMotionButton");
    QTest::mousePress(stop, Qt::LeftButton);
    EXPECT_TRUE(bench.Sent().isEmpty());
    QTest::mouseRelease(stop, Qt::LeftButton);
    EXPECT_EQ(bench.Sent(), (QStringList{R"(#AMST0000W\r\n)", R"(#AMRL0000R\r\n)", R"($AMST0000W\r\n)",
                                         R"($AMRL0000R\r\n)"}));
    // Every command sent joins the Sent Commands List once.
    EXPECT_EQ(terminaltest::Rows(t, "sentCommandsListView"),
              (QStringList{R"(#AMMB0000W\r\n)", R"(#AMST0000W\r\n)", R"(#AMRL0000R\r\n)", R"($AMST0000W\r\n)",
                           R"($AMRL0000R\r\n)"}));
}

// The Sent Commands List holds what the link queued: a command dropped while it is down is shown
// as not sent and not listed.
TEST(RotatorTerminal, CommandsDroppedWhileDisconnectedAreNotListed)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    // Taken before the dropped command, so the list is compared with itself and not with an
    // assumed empty one.
    const QStringList before = terminaltest::Rows(t, "sentCommandsListView");
    auto* edit = Find<QLineEdit>(t, "commandEdit");
    ASSERT_TRUE(edit->isEnabled());
    edit->setText("#AMRL0000R");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(bench.Sent().isEmpty());
    EXPECT_EQ(terminaltest::Rows(t, "sentCommandsListView"), before);
    EXPECT_TRUE(bench.History().contains("Not sent: #AMRL0000R")) << bench.History().join(" | ").toStdString();

    ASSERT_TRUE(bench.Connect());
    // The dropped command is still in the edit line, so pressing Enter again sends the same text
    // now that the link is up.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(bench.Sent(), QStringList{"#AMRL0000R"});
    EXPECT_TRUE(terminaltest::Rows(t, "sentCommandsListView").contains("#AMRL0000R"))
        << terminaltest::Rows(t, "sentCommandsListView").join(" | ").toStdString();
}

// What a button can do depends on the calibrated model. The SS109 refuses Home, with two lines for
// one click. The SS350 homes with one command for each of its two addresses, /2 before /1, but
// refuses the brake.
TEST(RotatorTerminal, UnsupportedOperationsAreShownNotSent)
{
    {
        Bench bench("SS109");
        RotatorTerminal* t = bench.Make();
        ASSERT_TRUE(bench.Connect());
        QTest::mouseClick(Find<QPushButton>(t, "homeButton"), Qt::LeftButton);
        EXPECT_TRUE(bench.Sent().isEmpty());
        EXPECT_EQ(bench.History().mid(bench.History().size() - 2),
                  (QStringList{"Not sent: No Home for ss109", "Not sent: No Home for ss109"}));
    }
    {
        Bench bench("SS350");
        RotatorTerminal* t = bench.Make();
        ASSERT_TRUE(bench.Connect());
        QTest::mouseClick(Find<QCheckBox>(t, "panBrakeCheckBox"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(t, "homeButton"), Qt::LeftButton);
        EXPECT_EQ(bench.Sent(), (QStringList{R"(/2Z10000R\r\n)", R"(/1Z10000R\r\n)"}));
        // This text ends in a real CR and LF, unlike the raw strings of the sent commands, where
        // the line end is spelled out.
        EXPECT_TRUE(bench.History().contains("Not sent: Command not Implemented \r\n"));
        // The match is exact, which also proves that the refused brake click put nothing on the
        // line.
        EXPECT_TRUE(bench.unit->WaitReceived("/2Z10000R\r\n/1Z10000R\r\n"));
    }
}

TEST(RotatorTerminal, MissingPortIsShownAndASecondConnectRetries)
{
    Bench bench(nullptr, {}, {"/nonexistent/ttyRotor"});
    RotatorTerminal* t = bench.Make();
    auto* button = Find<QPushButton>(t, "connectButton");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Counts the matching history lines, so the second round passes only when the second
            // click has added a line of its own. The text stops before the error number, which is
            // left open.
            return bench.History().filter("Can't open /nonexistent/ttyRotor, error code ").size() == attempt;
        }, 5000));
        EXPECT_EQ(button->text(), "Connect");
    }
}

TEST(RotatorTerminal, PollingNeedsTheLinkAndQueriesPanBeforeTilt)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    auto* poll = Find<QCheckBox>(t, "pollForAnglesCheckBox");
    Find<QCheckBox>(t, "panPollCheckBox")->setChecked(true);
    Find<QCheckBox>(t, "tiltPollCheckBox")->setChecked(true);
    poll->setChecked(true);
    // The terminal takes the tick back by itself, because there is no link to poll over.
    EXPECT_FALSE(poll->isChecked());
    EXPECT_TRUE(bench.Sent().isEmpty());

    ASSERT_TRUE(bench.Connect());
    // Has to be set before polling starts, since the field is locked while the box is ticked.
    Find<QSpinBox>(t, "angleSampleTimeSpin")->setValue(20);
    poll->setChecked(true);
    EXPECT_FALSE(Find<QSpinBox>(t, "angleSampleTimeSpin")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.Sent().size() >= 4; }, 5000));
    // Two complete rounds, each asking pan first and then tilt.
    EXPECT_EQ(bench.Sent().mid(0, 4),
              (QStringList{R"(#AMRL0000R\r\n)", R"($AMRL0000R\r\n)", R"(#AMRL0000R\r\n)", R"($AMRL0000R\r\n)"}));
    // The link going down unticks the box.
    QTest::mouseClick(Find<QPushButton>(t, "connectButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !poll->isChecked(); }, 5000));
    EXPECT_TRUE(Find<QSpinBox>(t, "angleSampleTimeSpin")->isEnabled());
}

// Drives the stepping slot by hand and reads the target from the tilt position field after each
// tick, first walking back and forth, then once through the row.
TEST(RotatorTerminal, SteppingWalksTheRowBackAndForthOrOnce)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    auto* tilt = Find<QDoubleSpinBox>(t, "tiltPositionDoubleSpinBox");
    auto* run = Find<QCheckBox>(t, "sendSteppingCheckBox");
    // A wait this long keeps the terminal's own timer from adding ticks between those of the test.
    Find<QSpinBox>(t, "stepWaitSpin")->setValue(100000);  // the test ticks
    Find<QSpinBox>(t, "noStepsSpin")->setValue(3);
    Find<QDoubleSpinBox>(t, "startAngleSpin")->setValue(10);
    Find<QDoubleSpinBox>(t, "stepSizeSpin")->setValue(5);
    // Ends early when the terminal unticks the box itself, so the length of the returned list also
    // tells how many ticks the walk took.
    auto walk = [&](int ticks) {
        QList<double> values;
        for (int i = 0; i < ticks && run->isChecked(); ++i) {
            QMetaObject::invokeMethod(t, "_SendNextSteppingCmd");
            values << tilt->value();
        }
        return values;
    };

    run->setChecked(true);
    EXPECT_FALSE(Find<QSpinBox>(t, "noStepsSpin")->isEnabled());
    bench.sent->clear();
    // Three steps of 5 from 10 give four positions, 10 to 25. Each end is held for one extra tick
    // before the direction turns, hence 25 and 10 appear twice in a row.
    EXPECT_EQ(walk(10), (QList<double>{10, 15, 20, 25, 25, 20, 15, 10, 10, 15}));
    // The held ends send nothing: eight moves for ten ticks.
    EXPECT_EQ(bench.Sent().size(), 8);
    // The first move goes to the start angle: 4095 + 10 * 11.375 = 4208.75, sent as 4209.
    EXPECT_EQ(bench.Sent().first(), R"($AMML4209W\r\n)");

    run->setChecked(false);
    EXPECT_TRUE(Find<QSpinBox>(t, "noStepsSpin")->isEnabled());
    Find<QCheckBox>(t, "backndForthCheckBox")->setChecked(false);
    Find<QDoubleSpinBox>(t, "startAngleSpin")->setValue(0);
    run->setChecked(true);
    // Without the way back the row is 0, 5, 10, 15. The fifth tick finds it finished, leaves the
    // field at 15 and unticks the box, so only five of the ten ticks run.
    EXPECT_EQ(walk(10), (QList<double>{0, 5, 10, 15, 15}));
    EXPECT_FALSE(run->isChecked());
}

// The motion turns round when a reported angle reaches the current target, so the test plays the
// unit by handing angles straight to the slot that receives parsed replies.
TEST(RotatorTerminal, PeriodicMotionSwingsBetweenTheAnglesOnPolledAngles)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    // Polling must be on for the periodic motion, but at this interval it does not send queries of
    // its own into the comparison.
    Find<QSpinBox>(t, "angleSampleTimeSpin")->setValue(10000);  // the test brings the angles
    Find<QCheckBox>(t, "tiltPollCheckBox")->setChecked(true);
    Find<QCheckBox>(t, "pollForAnglesCheckBox")->setChecked(true);
    Find<QDoubleSpinBox>(t, "periodicAngleOneSpin")->setValue(0);
    Find<QDoubleSpinBox>(t, "periodicAngleTwoSpin")->setValue(10);
    auto* periodic = Find<QCheckBox>(t, "sendPeriodicCheckBox");
    auto angle = [&](const char* hint, double value) {
        QMetaObject::invokeMethod(t, "_OnParsedValue", Q_ARG(QString, hint), Q_ARG(QVariant, value));
    };
    bench.sent->clear();
    periodic->setChecked(true);
    EXPECT_FALSE(Find<QDoubleSpinBox>(t, "periodicAngleOneSpin")->isEnabled());
    const QString toTen = R"($AMML4209W\r\n)", toZero = R"($AMML4095W\r\n)";
    // Ticking the box starts the motion at once, towards angle two: 10 degrees is 4209 counts, and
    // 0 degrees is the zero position 4095.
    EXPECT_EQ(bench.Sent(), QStringList{toTen});
    angle("TiltAngle", 5.0);    // under way
    angle("TiltAngle", 10.3);   // arrived: back to angle 1
    angle("TiltAngle", 10.2);   // already on the way
    angle("TiltAngle", -0.4);   // arrived: on to angle 2
    // Arrival need not be exact: 10.3 counts as reaching 10 and -0.4 as reaching 0. The 10.2 in
    // between sends nothing, because the target is already angle one. Four angles therefore add
    // just two commands to the first.
    EXPECT_EQ(bench.Sent(), (QStringList{toTen, toZero, toTen}));
    EXPECT_EQ(Find<QLabel>(t, "tiltAngleLabel")->text(), QString("-0.4"));
    // The motor no longer polled: the next angle, a pan angle too, stops the motion modes.
    Find<QCheckBox>(t, "tiltPollCheckBox")->setChecked(false);
    angle("PanAngle", 1.0);
    EXPECT_FALSE(periodic->isChecked());
    // Only the motion stops; the polling itself goes on.
    EXPECT_TRUE(Find<QCheckBox>(t, "pollForAnglesCheckBox")->isChecked());
    EXPECT_TRUE(Find<QDoubleSpinBox>(t, "periodicAngleOneSpin")->isEnabled());
    angle("PanSpeed", 3);
    // The speed value of 3 did not touch the angle label. The text starts with an en space, which
    // brings 1.0 to the same four characters as 90.0 or -0.4.
    EXPECT_EQ(Find<QLabel>(t, "panAngleLabel")->text(), QString::fromUtf8("\u20021.0"));
    EXPECT_EQ(bench.Sent().size(), 3);
}

TEST(RotatorTerminal, AlternatingCommandsTakeTurnsUntilUnticked)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    Find<QLineEdit>(t, "alternatingCmdEdit_1")->setText(R"(#AMRL0000R\r\n)");
    Find<QLineEdit>(t, "alternatingCmdEdit_2")->setText(R"($AMST0000W\r\n)");
    // Set before the box is ticked, because the interval is locked while the commands alternate.
    Find<QSpinBox>(t, "alternatingIntervalSpinBox")->setValue(20);
    auto* box = Find<QCheckBox>(t, "alternatingCmdSendCheckBox");
    bench.sent->clear();
    box->setChecked(true);
    EXPECT_FALSE(Find<QSpinBox>(t, "alternatingIntervalSpinBox")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.Sent().size() >= 3; }, 5000));
    const QStringList sent = bench.Sent();
    // Either command may come first. The position of the first query decides whether the even or
    // the odd entries must be queries, and the others must be stops.
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], i % 2 == sent.indexOf(R"(#AMRL0000R\r\n)") % 2 ? R"(#AMRL0000R\r\n)" : R"($AMST0000W\r\n)");
    // "E Stop" unticks the motion modes.
    QTest::mouseClick(Find<QPushButton>(t, "stopMotionButton"), Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(Find<QSpinBox>(t, "alternatingIntervalSpinBox")->isEnabled());
}

// With a unit that never answers, the terminal has to give up by itself and show an empty reply.
// The small time-out and retry count set by the Bench keep that wait short.
TEST(RotatorTerminal, SilentUnitEndsInCouldNotSplit)
{
    Bench bench("SS109", {"--silent"});
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    QTest::mouseClick(Find<QPushButton>(t, "upIncrementButton"), Qt::LeftButton);
    // Nothing follows the colon, since no byte was received.
    EXPECT_TRUE(bench.WaitHistory("Could not split: "));
    const QStringList history = bench.History();
    EXPECT_EQ(history[history.indexOf("Could not split: ") - 1], R"(Sent: $AMMF0000W\r\n)");
}

// The two modes react differently to a missing link: the periodic box unticks itself, while the
// alternating box keeps its tick without running.
TEST(RotatorTerminal, ModesStayOffWithoutTheLink)
{
    Bench bench("SS109");
    RotatorTerminal* t = bench.Make();
    auto* periodic = Find<QCheckBox>(t, "sendPeriodicCheckBox");
    periodic->setChecked(true);
    EXPECT_FALSE(periodic->isChecked());
    auto* alternating = Find<QCheckBox>(t, "alternatingCmdSendCheckBox");
    alternating->setChecked(true);
    EXPECT_TRUE(alternating->isChecked());  // left as the user set it, but nothing runs
    // A running mode locks this field, so its being enabled shows that the mode did not start.
    EXPECT_TRUE(Find<QSpinBox>(t, "alternatingIntervalSpinBox")->isEnabled());
    EXPECT_TRUE(bench.Sent().isEmpty());
}

TEST(RotatorTerminal, CalculatorAndUnitLine)
{
    Bench bench(nullptr, {}, {"ttyX"});
    RotatorTerminal* t = bench.Make();
    // Without a calibration file the type is Unknown and the terminal works with built-in values,
    // which the conversions below use: 11.375 counts per degree and 4095 at zero.
    EXPECT_EQ(Find<QLabel>(t, "sidusDefaultsLabel")->text(),
              QString::fromUtf8("type: Unknown; Inputsteps/degree=11.375 ; Pan Motor 0°@4095 ; Tilt Motor 0°@4095"));
    auto* panAngle = Find<QLineEdit>(t, "panAngleLineEdit");
    auto* panCmd = Find<QLineEdit>(t, "panCmdLineEdit");
    QTest::keyClicks(panAngle, "90");
    QTest::keyClick(panAngle, Qt::Key_Return);
    // 4095 + 90 * 11.375 = 5118.75, rounded to 5119.
    EXPECT_EQ(panCmd->text(), "5119");
    // Typed keys are added to the text already there, so the field is emptied first.
    panCmd->clear();
    QTest::keyClicks(panCmd, "5119");
    QTest::keyClick(panCmd, Qt::Key_Return);
    EXPECT_EQ(panAngle->text(), "90.0");
    auto* tiltCmd = Find<QLineEdit>(t, "tiltCmdLineEdit");
    QTest::keyClicks(tiltCmd, "0");
    QTest::keyClick(tiltCmd, Qt::Key_Return);
    // (0 - 4095) / 11.375 = -360.
    EXPECT_EQ(Find<QLineEdit>(t, "tiltAngleLineEdit")->text(), "-360.0");
    auto* tiltAngle = Find<QLineEdit>(t, "tiltAngleLineEdit");
    tiltAngle->setText("not a number");
    QTest::keyClick(tiltAngle, Qt::Key_Return);
    // Text that is no number is taken as 0 degrees, so the zero position 4095 replaces the 0 typed
    // earlier.
    EXPECT_EQ(tiltCmd->text(), "4095");
}

TEST(RotatorTerminal, HistoryKeepsTheNewestHundredLines)
{
    Bench bench(nullptr, {}, {"ttyX"});
    RotatorTerminal* t = bench.Make();
    // One line more than the history holds, so exactly the first of them must fall out, whatever
    // the window had shown before.
    for (int i = 1; i <= 101; ++i) QMetaObject::invokeMethod(t, "_AppendCommandHistory", Q_ARG(QString, QString("line %1").arg(i)));
    const QStringList history = bench.History();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first(), "line 2");
    EXPECT_EQ(history.last(), "line 101");
}

// A burst of reply lines (a megabyte of short garbage lines, then a reply) reaches the
// history in batches: far fewer updates than lines, the newest hundred rows kept, in order.
// The device goes away while the angles are polled (its pty closed, as a pulled USB adapter):
// within 2 s the history says so, the button offers Connect again and polling stops.
TEST(RotatorTerminal, ADeviceThatGoesAwayIsToldAndPollingStops)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok);
    // The terminal gets one end of a pty pair that the test owns, so the test can take the device
    // away by ending socat.
    Bench bench("SS109", {}, {pty.a});
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    auto* poll = Find<QCheckBox>(t, "pollForAnglesCheckBox");
    Find<QCheckBox>(t, "panPollCheckBox")->setChecked(true);
    poll->setChecked(true);
    // Without this check the last expectation would also pass if polling had never started.
    ASSERT_TRUE(poll->isChecked());
    pty.socat.terminate();
    ASSERT_TRUE(pty.socat.waitForFinished(5000));
    EXPECT_TRUE(bench.WaitHistory("Disconnected: " + pty.a + " is gone", 2000)) << bench.History().join(" | ").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(t, "connectButton")->text() == "Connect"; }, 2000));
    EXPECT_FALSE(poll->isChecked());
}

// A thread plays the unit: it waits for one command, then writes the garbage and a readable reply.
// The test thread keeps its event loop running meanwhile so that the history can be updated.
TEST(RotatorTerminal, ABurstOfReplyLinesReachesTheHistoryInBatches)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok);
    Bench bench("SS109", {}, {pty.a});
    // The 200 set by the Bench could end the wait for a reply before the whole burst is through.
    // It is changed before Make, which builds the window that uses it.
    OpenSettings("rotor_terminal")->setValue("communication/read_timeout", 20000);
    RotatorTerminal* t = bench.Make();
    ASSERT_TRUE(bench.Connect());
    auto* model = static_cast<QStringListModel*>(Find<QListView>(t, "repliesListView")->model());
    int updates = 0;
    // Replacing the whole list and inserting rows both count as an update, so the limit below
    // holds for either way of filling the model.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++updates; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++updates; });

    constexpr int kLines = 131072;  // 8 bytes each
    std::atomic<bool> written{false};
    std::thread unit([&] {
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
        const int fd = ::open(pty.b.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        QByteArray command;
        char c = 0;
        while (!command.endsWith("\r\n") && ::read(fd, &c, 1) == 1) command += c;
        QByteArray burst;
        // Keeps the last five digits of the running number: the first line is g00000, and the
        // last, from 231071, is g31071. One letter, five digits and CR LF make the 8 bytes.
        for (int i = 0; i < kLines; ++i) burst += QByteArray("g") + QByteArray::number(100000 + i).right(5) + "\r\n";
        burst += "$AMRL4095W\r\n";  // a tilt reading ends the wait
        // A pty may take only part of the data per call, so each write goes on where the last one
        // ended.
        for (qint64 done = 0; done < burst.size();) {
            const ssize_t n = ::write(fd, burst.constData() + done, size_t(burst.size() - done));
            if (n <= 0) break;
            done += n;
        }
        written = true;
        ::close(fd);
    });
    // Searches from the newest row for the received tilt reply and returns its index, or -1 while
    // it has not arrived.
    const auto receivedRow = [&] {
        const QStringList rows = bench.History();
        for (int i = rows.size() - 1; i >= 0; --i)
            if (rows[i].startsWith("Received ") && rows[i].contains("$AMRL4095W")) return i;
        return -1;
    };
    QTest::mouseClick(Find<QPushButton>(t, "upIncrementButton"), Qt::LeftButton);
    const bool parsed = QTest::qWaitFor([&] { return receivedRow() >= 0; }, 60000);
    // Joined before the next assertions: leaving the test with the thread still joinable would
    // terminate the program.
    unit.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(parsed) << bench.History().mid(bench.History().size() - 6).join(" | ").toStdString();
    const QStringList history = bench.History();
    ASSERT_EQ(history.size(), 100);
    EXPECT_TRUE(history.last().startsWith("Parsed to mean: "));
    const int received = receivedRow();
    ASSERT_GE(received, 2);
    // The command is listed directly before its reply, after the garbage that was read while
    // waiting, so the row above it must hold the last garbage line.
    EXPECT_TRUE(history[received - 1].startsWith(R"(Sent: $AMMF0000W)"));
    EXPECT_TRUE(history[received - 2].startsWith("Could not parse: g31071")) << history[received - 2].toStdString();
    // At most 13106 updates for 131072 lines.
    EXPECT_LT(updates, kLines / 10) << "one history update per batch, not per line";
}

// Communication settings that would make the link spin or grow without end are refused (logged)
// and their defaults used and stored.
TEST(RotatorTerminal, CommunicationSettingsOutOfRangeTakeTheirDefaults)
{
    Bench bench("SS109", {}, {"ttyX"});
    const struct {
        const char* key;
        const char* value;
        int used;
    } cases[] = {
        {"communication/read_timeout", "0", 70},
        {"communication/send_retries", "2147483647", 30},
        {"communication/max_queue", "-1", 15},
    };
    {
        SettingsPtr s = OpenSettings("rotor_terminal");
        for (const auto& c : cases) s->setValue(c.key, c.value);
    }
    LogCapture log("Settings");
    // Building and closing the window once is enough: the settings are read, corrected and stored
    // without a link.
    bench.Make();
    bench.terminal.reset();
    SettingsPtr s = OpenSettings("rotor_terminal");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each refused setting is logged exactly once with its key and text. The allowed range
        // that follows in the message is not compared.
        EXPECT_EQ(log.Count(std::string("\"") + c.key + "\" = \"" + c.value + "\" is not a number from"), 1u);
        EXPECT_EQ(s->value(c.key).toInt(), c.used);
    }
}

// A stored port that is no longer listed, ttyGone here, leaves the first listed port selected.
TEST(RotatorTerminal, StoredPortIsSelectedWhenListed)
{
    for (const char* stored : {"ttyB", "ttyGone"}) {
        Bench bench(nullptr, {}, {"ttyA", "ttyB"});
        OpenSettings("rotor_terminal")->setValue("communication/comport", stored);
        RotatorTerminal* t = bench.Make();
        EXPECT_EQ(Find<QComboBox>(t, "comPortCombo")->currentText(), QString(stored) == "ttyB" ? "ttyB" : "ttyA");
    }
}

TEST(RotatorTerminal, ReloadListsThePortsAgainUnderAWaitCursor)
{
    Bench bench(nullptr, {}, {"ttyA"});
    RotatorTerminal* t = bench.Make();
    auto* combo = Find<QComboBox>(t, "comPortCombo");
    // Changed after the window has filled its list, so the new names can only come from the
    // reload.
    RotatorTerminal::SetPortLister([] { return QStringList{"ttyC", "ttyD"}; });
    QTest::mouseClick(Find<QPushButton>(t, "reloadButton"), Qt::LeftButton);
    // Checked right after the click, before the event loop runs again and the new list can arrive.
    // The test must stop on null, as the next line uses the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 2; }, 5000));
    EXPECT_EQ(combo->currentText(), "ttyC");
    // The wait cursor has to be gone once the list is there, or it would stay over the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(RotatorTerminal, SentCommandsAndModesSurviveTheWindow)
{
    Bench bench("SS350");
    OpenSettings("rotor_terminal")->setValue("auto_angle_poll/poll_for_angles", true);
    // Picked to strain the stored form: two commands that differ only in case, and one with a
    // backslash, equals sign, comma, space and quotes. All must come back unchanged and in order.
    const QStringList commands{R"(/1A4095R\r\n)", R"(#amml4095w\r\n)", R"(#AMML4095W\r\n)", R"(a\b=c,d "e")"};
    {
        RotatorTerminal* t = bench.Make();
        EXPECT_TRUE(Find<QCheckBox>(t, "pollForAnglesCheckBox")->isChecked());
        ASSERT_TRUE(bench.Connect());  // only commands the link queued are listed
        auto* edit = Find<QLineEdit>(t, "commandEdit");
        for (const QString& c : commands) {
            edit->setText(c);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        EXPECT_EQ(edit->text(), commands.last());  // the line is kept
        Find<QDoubleSpinBox>(t, "startAngleSpin")->setValue(-12.5);
        // Closing down the window before the next Make lets the second one start from what the
        // first has stored.
        bench.terminal.reset();
    }
    {
        RotatorTerminal* t = bench.Make();
        EXPECT_EQ(terminaltest::Rows(t, "sentCommandsListView"), commands);
        // Restored ticked, but polling starts only when the box is toggled.
        EXPECT_TRUE(Find<QCheckBox>(t, "pollForAnglesCheckBox")->isChecked());
        // This field is locked while polling runs, so the restored tick alone has started nothing.
        EXPECT_TRUE(Find<QSpinBox>(t, "angleSampleTimeSpin")->isEnabled());
        EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(t, "startAngleSpin")->value(), -12.5);
        // A double click puts an entry back into the command line.
        auto* view = Find<QListView>(t, "sentCommandsListView");
        // Calls the slot with row 1, the lower-case command, in place of a real double click.
        QMetaObject::invokeMethod(t, "_restoreCommandFromHistory", Q_ARG(QModelIndex, view->model()->index(1, 0)));
        EXPECT_EQ(Find<QLineEdit>(t, "commandEdit")->text(), commands[1]);
    }
    // The older form, one key per command, is still read.
    bench.terminal.reset();
    {
        SettingsPtr s = OpenSettings("rotor_terminal");
        // The newer entry is removed first, so the list can only come from the key written next.
        // In that older form the command is the key itself and the value is not the command.
        s->remove("sent_commands_history");
        s->setValue("sent_commands_history/AMST0000W", 0);
    }
    EXPECT_EQ(terminaltest::Rows(bench.Make(), "sentCommandsListView"), QStringList{"AMST0000W"});
}

// The panel has its terminal from the start, hidden, and the button only shows or hides it.
TEST(PeripheralToolPanel, ButtonTogglesTheTerminalWhichClosingOnlyHides)
{
    sidustest::AppFolder folder;
    // Set before the panel exists, because the panel brings its own terminal and there is no Bench
    // to do it.
    RotatorTerminal::SetPortLister([] { return QStringList{"ttyX"}; });
    {
        zelk_gui_facade::PeripheralToolPanel panel;
        EXPECT_EQ(Find<QLabel>(&panel, "comPortLabel")->text(), "Comport not connected");
        auto* open = Find<QPushButton>(&panel, "terminalLaunchButton");
        EXPECT_EQ(open->text(), "Open Rotator Controller");
        RotatorTerminal* t = panel.GetTerminal();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isHidden());
        EXPECT_EQ(t->windowTitle(), "Rotator Terminal");
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(t->isVisible());
        QMetaObject::invokeMethod(t, "_AppendCommandHistory", Q_ARG(QString, "kept"));
        // Passes whether the window refuses the close and hides itself or accepts it; the next
        // line requires it to be hidden in both cases.
        EXPECT_TRUE(t->close() == false || !t->isVisible());
        EXPECT_TRUE(t->isHidden());
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(t->isVisible());
        // The line added before closing is still there, so the same window came back and not a new
        // one.
        EXPECT_EQ(terminaltest::Rows(t, "repliesListView"), QStringList{"kept"});
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(t->isHidden());
    }
    // Cleared only after the block above has destroyed the panel and its terminal.
    RotatorTerminal::SetPortLister({});
}

}  // namespace
