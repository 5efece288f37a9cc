// The connection state lines driven by status sequences, the log test, the log view's copy
// button and the link state indicator's animation, offscreen.
#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"
#include "Dialogs/ConnectionDialog/LinkStateWidget.h"
#include "Engine/ConnectionStatus.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using zelk_gui_facade::ConnectionStateLines;
using zelk_gui_facade::LogContainsErrors;
using zelk_gui_facade::LogWidget;

namespace {

// ---- statuses

struct Fw {
    // The version the settings ask for and the one the head reports, in the order in which
    // Connected() passes them on.
    const char* expected;
    const char* actual;
};

std::shared_ptr<ConnectionStatus> Status(int state, int event, const QString& error = QString())
{
    // The firmware pairs and the log stay null, which means that this status says nothing about
    // them. The lines then leave those steps as they are.
    auto s = std::make_shared<ConnectionStatus>();
    s->control.state = state;
    s->control.event = event;
    s->control.errorText = error;
    return s;
}
// Not connected and no error: as the first status it starts the attempt and its timer.
std::shared_ptr<ConnectionStatus> Connecting() { return Status(SocketState::Disconnected, SocketState::Disconnected); }
std::shared_ptr<ConnectionStatus> SocketErr(const QString& error)
{
    // Differs from Connecting() in the event and the text alone, the state being Disconnected in
    // both.
    return Status(SocketState::Disconnected, SocketState::SocketError, error);
}
std::shared_ptr<ConnectionStatus> Connected(const Fw* dsp = nullptr, const Fw* fpga = nullptr)
{
    auto s = Status(SocketState::Connected, SocketState::Connected);
    // A null argument leaves the pair out, which is not the same as a pair that does not match.
    if (dsp) s->dspFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{dsp->expected, dsp->actual});
    if (fpga) s->fpgaFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{fpga->expected, fpga->actual});
    return s;
}
std::shared_ptr<ConnectionStatus> WithLog(std::shared_ptr<ConnectionStatus> s, const QString& text, bool failed = false)
{
    // Fills in the status it was given and returns that same object, so calls can be nested. With
    // failed set, the text is the reason for the failure and not a log.
    s->sonarLog = std::make_unique<SonarLogReport>();
    s->sonarLog->text = text;
    s->sonarLog->failed = failed;
    return s;
}

// A version matches when it begins with the expected one: 5.5.93-rc passes for 5.5.93 and
// 7141-master-1187 for 7141-master, while 4.0.1 and 7000-dev do not.
const Fw kDspOk{"5.5.93", "5.5.93-rc"};
const Fw kDspOld{"5.5.93", "4.0.1"};
const Fw kFpgaOk{"7141-master", "7141-master-1187"};
const Fw kFpgaOld{"7141-master", "7000-dev"};

// ---- looks

QString Look(LinkStateWidget* w)
{
    const QString style = w->findChild<QWidget*>("widget")->styleSheet();
    // isHidden() and not isVisible(), because the widgets are never shown here and isVisible()
    // would be false for every child.
    const bool pictured = !w->findChild<QLabel*>("label")->isHidden();
    // An animated indicator has to show its picture on a transparent background; only the
    // picture's name then tells busy from fail.
    if (w->IsAnimating()) {
        EXPECT_TRUE(pictured);
        EXPECT_EQ(style, QStringLiteral("QWidget { background-color: transparent }"));
        return w->AnimationPicture() == QStringLiteral(":busy0") ? "busy" : "fail";
    }
    // Without an animation the colour alone carries the state, so a picture left over from an
    // earlier one is an error.
    EXPECT_FALSE(pictured);
    if (style == QStringLiteral("QWidget { background-color: rgba(0, 255, 127, 100%) }")) return "ok";
    if (style == QStringLiteral("QWidget { background-color: rgba(255, 127, 127, 100%) }")) return "error";
    if (style == QStringLiteral("QWidget { background-color: gray }")) return "idle";
    // An unknown style is returned as it is, so a failed comparison prints the style that was
    // found.
    return "?" + style;
}

// The running connect timer of the lines (the indicators' own timers are not direct children).
QTimer* ConnectTimer(ConnectionStateLines& lines)
{
    // A stopped timer may still be a child until its deferred deletion is handled, so the active
    // one is picked and not simply the first.
    for (QTimer* t : lines.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->isActive()) return t;
    return nullptr;
}

// All that a person sees of the lines at one moment, plus the state number and whether the connect
// timer runs. In the cases below state 0 is as built, 1 is connecting or reconnecting and 2 is
// connected.
struct Shown {
    int state;
    QString control, fw, log, message;
    QString controlLook, fwLook, logLook;
    bool timing;
};

Shown Read(ConnectionStateLines& lines)
{
    // The values below are listed in the order of the struct's fields. Seven of them are strings,
    // so two that changed places would still compile and would only show as failed comparisons.
    const auto text = [&](const char* name) { return lines.findChild<QLabel*>(name)->text(); };
    const auto look = [&](const char* name) { return Look(lines.findChild<LinkStateWidget*>(name)); };
    return {lines.GetState(),
            text("controlLineLabel"),
            text("fwVersionLabel"),
            text("kestroLogLabel"),
            text("labelConnectionState"),
            look("controlState"),
            look("fwState"),
            look("logState"),
            ConnectTimer(lines) != nullptr};
}

const QString kConnectedMsg = QStringLiteral("Connected to the Sonar");
QString Advice()
{
    // A function and not a constant like its neighbours, so the address is asked for when a test
    // runs and not during static initialisation.
    return QStringLiteral("The Sonar Log contains errors.\nProceed to the Sonar Log tab to examine them.\nThe user is "
                          "advised to power cycle the Sonar\nand send the log to ") +
           Branding::GetSupportEmail() + QStringLiteral("\nif the error persists.");
}
const QString kExpiryMsg = QStringLiteral("Error connecting to the Sonar.\n\nThe user is advised to power cycle the Sonar.");

// A step: a status, or (null) the connect timer's expiry.
using Step = std::shared_ptr<ConnectionStatus>;

}  // namespace

TEST(ConnectionStateLinesTest, FormAsBuilt)
{
    ConnectionStateLines lines;
    const Shown s = Read(lines);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.control, QStringLiteral("Control Line Connection"));
    EXPECT_EQ(s.fw, QStringLiteral("Firmware Version"));
    EXPECT_EQ(s.log, QStringLiteral("Sonar Log"));
    // The text of the form itself, which the first status replaces.
    EXPECT_EQ(s.message, QStringLiteral("* Connecting to Sonar\n      "));
    EXPECT_EQ(s.controlLook + s.fwLook + s.logLook, QStringLiteral("idleidleidle"));
    EXPECT_FALSE(s.timing);
    // Plain text matters because the message can quote text that came from the head, which must
    // not be read as markup.
    EXPECT_EQ(lines.findChild<QLabel*>("labelConnectionState")->textFormat(), Qt::PlainText);
}

TEST(ConnectionStateLinesTest, StatusSequences)
{
    // Each case feeds its steps in order to fresh lines and compares only the final picture. In
    // the case of the lost line, the first status leads to state 2 with three green indicators.
    // The socket error then takes it back to 1, resets firmware and log to idle, and starts the
    // timer again.
    const struct Case {
        const char* name;
        // The order matters: the same socket error changes nothing while connecting, but after a
        // connection it puts the error text into the message.
        std::vector<Step> steps;
        Shown expected;
    } cases[] = {
        {"first status not connected: connecting, timer runs",
         {Connecting()},
         {1, "Connecting to the Control Line", "Firmware Version", "Sonar Log", "Connecting to the Sonar", "busy", "idle",
          "idle", true}},
        {"then connected with matching firmware and a clean log",
         {Connecting(), WithLog(Connected(&kDspOk, &kFpgaOk), "INFO\tstarted\nWARN\tlate")},
         {2, "Connected to the Control Line", "Firmware Version", "Sonar Log", kConnectedMsg, "ok", "ok", "ok", false}},
        {"a socket error as the first status skips the log step",
         {WithLog(SocketErr("refused"), "ERROR\tx", true)},
         {1, "Connecting to the Control Line", "Firmware Version", "Sonar Log", "Connecting to the Sonar", "busy", "idle",
          "idle", true}},
        {"a socket error while connecting changes nothing",
         {Connecting(), WithLog(SocketErr("refused"), "ERROR\tx")},
         {1, "Connecting to the Control Line", "Firmware Version", "Sonar Log", "Connecting to the Sonar", "busy", "idle",
          "idle", true}},
        {"lost while connected: reconnecting with the error text",
         {WithLog(Connected(&kDspOk, &kFpgaOk), ""), SocketErr("The remote host closed the connection")},
         {1, "Reconnecting to the Control Line", "Firmware Version", "Sonar Log",
          "Lost connection to the Control Line:\n\tThe remote host closed the connection\n\nReconnecting to the Sonar",
          "busy", "idle", "idle", true}},
        {"DSP mismatch named first",
         {Connected(&kDspOld, &kFpgaOld)},
         {2, "Connected to the Control Line", "Firmware Incompatible", "Sonar Log",
          "Invalid DSP firmware version detected:\n* Expecting firmware version 5.5.93.\n* Current firmware version is "
          "4.0.1\n\nConnecting to this sonar can result in unexpected\nbehaviour or even crashes.\nThe user is advised "
          "to perform an update.",
          "ok", "error", "idle", false}},
        {"FPGA mismatch",
         {Connected(&kDspOk, &kFpgaOld)},
         {2, "Connected to the Control Line", "Firmware Incompatible", "Sonar Log",
          "Invalid FPGA firmware version detected:\n* Expecting firmware version 7141-master.\n* Current firmware "
          "version is 7000-dev\n\nConnecting to this sonar can result in unexpected\nbehaviour or even crashes.\nThe "
          "user is advised to perform an update.",
          "ok", "error", "idle", false}},
        {"a missing firmware pair leaves the firmware line; the log step still runs",
         {Connected(&kDspOk, &kFpgaOld), WithLog(Connected(&kDspOk), "INFO\tfine")},
         {2, "Connected to the Control Line", "Firmware Incompatible", "Sonar Log", kConnectedMsg, "ok", "error", "ok",
          false}},
        {"log errors: advice after a blank line, once",
         {WithLog(Connected(&kDspOk, &kFpgaOk), "INFO\ta\nERROR\tdisk"), WithLog(Connected(&kDspOk, &kFpgaOk), "CRITICAL\t")},
         {2, "Connected to the Control Line", "Firmware Version", "Error(s) in Sonar Log",
          kConnectedMsg + "\n\n" + Advice(), "ok", "ok", "error", false}},
        {"a second log with errors does not repeat the advice",
         {WithLog(Connected(&kDspOk, &kFpgaOk), "ERROR\ta"),
          WithLog(Status(SocketState::Disconnected, SocketState::Disconnected), "ERROR\tb")},
         {2, "Connected to the Control Line", "Firmware Version", "Error(s) in Sonar Log",
          kConnectedMsg + "\n\n" + Advice(), "ok", "ok", "error", false}},
        {"failed retrieval while connecting",
         {WithLog(Connecting(), "Connection refused", true)},
         {1, "Connecting to the Control Line", "Firmware Version", "Error retrieving the Sonar Log",
          "Unable to connect to the Sonar:\nConnection refused\n\nThe user is advised to power cycle the Sonar.", "busy",
          "idle", "error", true}},
        {"failed retrieval ignored while connected",
         {WithLog(Connected(&kDspOk, &kFpgaOk), "INFO\tok"), WithLog(Connected(&kDspOk, &kFpgaOk), "timeout", true)},
         {2, "Connected to the Control Line", "Firmware Version", "Sonar Log", kConnectedMsg, "ok", "ok", "ok", false}},
        {"expiry without an error text",
         {Connecting(), nullptr},
         {1, "Connecting to the Control Line", "Firmware Version", "Sonar Log", kExpiryMsg, "fail", "idle", "idle",
          false}},
        {"expiry after a lost line names the error",
         {Connected(), SocketErr("Host unreachable"), nullptr},
         {1, "Reconnecting to the Control Line", "Firmware Version", "Sonar Log",
          "Lost connection to the Control Line:\n\tHost unreachable\n\n" + kExpiryMsg, "fail", "idle", "idle", false}},
        {"connected again after expiry",
         {Connecting(), nullptr, Connected()},
         {2, "Connected to the Control Line", "Firmware Version", "Sonar Log", kConnectedMsg, "ok", "idle", "idle",
          false}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to each failure, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        ConnectionStateLines lines;
        for (const Step& step : c.steps) {
            if (step) {
                lines.Update(step);
                continue;
            }
            // Looked up at each expiry and not kept, because a lost line starts a timer of its own
            // after an earlier one has ended.
            QTimer* timer = ConnectTimer(lines);
            ASSERT_NE(timer, nullptr);
            EXPECT_EQ(timer->interval(), ConnectionStateLines::kConnectTimeoutMs);
            EXPECT_TRUE(timer->isSingleShot());
            // Fires the signal directly, so no test waits for the real timeout. This does not stop
            // the timer: that the expiry cases end with no timer running is the work of the lines
            // themselves.
            QMetaObject::invokeMethod(timer, "timeout");
            // Deferred deletions wait for an event loop, and none runs here. Sending them by hand
            // removes discarded timers before the next look at the children.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Read before the checks, so all of them refer to the same moment.
        const Shown s = Read(lines);
        const Shown& e = c.expected;
        EXPECT_EQ(s.state, e.state);
        EXPECT_EQ(s.control, e.control);
        EXPECT_EQ(s.fw, e.fw);
        EXPECT_EQ(s.log, e.log);
        EXPECT_EQ(s.message, e.message);
        EXPECT_EQ(s.controlLook, e.controlLook);
        EXPECT_EQ(s.fwLook, e.fwLook);
        EXPECT_EQ(s.logLook, e.logLook);
        EXPECT_EQ(s.timing, e.timing);
    }
}

TEST(ConnectionStateLinesTest, TimerIsAParameterAndOnlyOneRuns)
{
    ConnectionStateLines lines(nullptr, 1234);
    // Three statuses, two attempts: the first starts a timer, the connection ends it, and the lost
    // line starts the second. One active timer has to remain.
    lines.Update(Connecting());
    lines.Update(Connected());
    lines.Update(SocketErr("a"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int active = 0;
    for (QTimer* t : lines.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        active += t->isActive();
        // Checked on each timer still present, active or not, so the second attempt is shown to
        // use the constructor's value too.
        EXPECT_EQ(t->interval(), 1234);
    }
    EXPECT_EQ(active, 1);
}

TEST(ConnectionStateLinesTest, HeadTextsStayPlain)
{
    ConnectionStateLines lines;
    // The text holds both markup and a place marker. The tags would vanish in a rich text label,
    // and the %1 would be replaced if the text went through a later arg() call.
    lines.Update(WithLog(Connecting(), "<b>bold</b> %1", true));
    const QString message = lines.findChild<QLabel*>("labelConnectionState")->text();
    EXPECT_TRUE(message.contains(QStringLiteral("<b>bold</b> %1"))) << message.toStdString();
    // The failed retrieval above left the log line in its error state, so this also shows that a
    // new retrieval clears it.
    lines.ShowRetrievingLog();
    EXPECT_EQ(lines.findChild<QLabel*>("kestroLogLabel")->text(), QStringLiteral("Retrieving Sonar Log"));
    EXPECT_EQ(Look(lines.findChild<LinkStateWidget*>("logState")), QStringLiteral("busy"));
}

TEST(LogContainsErrorsTest, Table)
{
    // A line counts when the part before its first tab is exactly ERROR or CRITICAL. Case, a
    // leading space or an extra letter makes it a different word, and a level named later in the
    // line is only message text. One such line anywhere in the log is enough.
    const struct {
        const char* text;
        bool errors;
    } cases[] = {
        {"ERROR\tx", true},
        {"CRITICAL\t", true},
        {"INFO\tok\nERROR", true},  // a bare level without a tab
        {"error\tlower case", false},
        {"", false},
        {"INFO\tERROR\tin the message", false},
        {" ERROR\tindented", false},
        {"INFO\ta\n\nCRITICAL\tafter an empty line", true},
        {"ERRORS\tx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LogContainsErrors(QString::fromLatin1(c.text)), c.errors) << c.text;
}

TEST(LogWidgetTest, ShowsAndCopies)
{
    LogWidget widget;
    auto* log = widget.findChild<QPlainTextEdit*>("log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->toPlainText(), QStringLiteral("Empty"));
    EXPECT_TRUE(log->isReadOnly());
    widget.SetLog(QStringLiteral("<i>line one</i>\nline two"));
    // The tags come back unchanged, so the log was taken as plain text.
    EXPECT_EQ(widget.GetLog(), QStringLiteral("<i>line one</i>\nline two"));
    widget.ShowRetrieving();
    // Emptied first, so that the text found afterwards can only come from the button.
    QApplication::clipboard()->clear();
    QTest::mouseClick(widget.findChild<QPushButton*>("copyLogButton"), Qt::LeftButton);
    // The button copies whatever the view shows at that moment, here the notice that replaced the
    // log.
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("Retrieving Log..."));
}

// ---- link state indicator

namespace {
// Builds the expected picture for a comparison pixel by pixel. Fast transformation does no
// smoothing, so a quarter turn only moves pixels.
QImage Turned(const char* picture, int degrees)
{
    QTransform turn;
    turn.rotate(degrees, Qt::ZAxis);
    return QPixmap(QString::fromLatin1(picture)).transformed(turn, Qt::FastTransformation).toImage();
}
// Serves as a check as well as a lookup: it fails unless there is exactly one timer, and a caller
// may ignore the result. The caller still has to test for null.
QTimer* OnlyTimer(LinkStateWidget& w)
{
    const auto timers = w.findChildren<QTimer*>();
    EXPECT_EQ(timers.size(), 1);
    return timers.isEmpty() ? nullptr : timers.front();
}
// From here on the plain name Shown means this function, which hides the struct of the same name
// used by Read().
QImage Shown(LinkStateWidget& w)
{
    return w.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).toImage();
}
}  // namespace

TEST(LinkStateWidgetTest, StartsGreyWithoutPicture)
{
    LinkStateWidget w;
    EXPECT_EQ(Look(&w), QStringLiteral("idle"));
    // An indicator at rest keeps no timer, not even a stopped one.
    EXPECT_TRUE(w.findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(w.maximumSize(), QSize(41, 41));
}

TEST(LinkStateWidgetTest, OneTurnOfPictures)
{
    // Checked first because two missing pictures would give two null images, which compare equal
    // and would let the loop below pass.
    ASSERT_FALSE(QPixmap(":busy0").isNull());
    ASSERT_FALSE(QPixmap(":busy45").isNull());
    LinkStateWidget w;
    w.SetBusy();
    QTimer* timer = OnlyTimer(w);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 150);
    EXPECT_FALSE(timer->isSingleShot());
    // Two pictures, drawn 45 degrees apart, are combined with quarter turns into eight steps. The
    // fourth, for example, is :busy45 turned by -90, which stands for -135. At 150 ms a step, one
    // turn takes 1200 ms, and the ninth step equals the first.
    const struct {
        const char* picture;
        int degrees;
    } turn[] = {{":busy0", 0},      {":busy45", 0},    {":busy0", -90},  {":busy45", -90},
                {":busy0", -180},   {":busy45", -180}, {":busy0", -270}, {":busy45", -270},
                {":busy0", 0}};
    for (const auto& step : turn) {
        // Each forced timeout draws one picture, so the loop does not depend on real time.
        QMetaObject::invokeMethod(timer, "timeout");
        EXPECT_EQ(Shown(w), Turned(step.picture, step.degrees)) << step.picture << " " << step.degrees;
    }
    // The angle moves on after the picture is drawn. Nine timeouts of -45 make -405, which has
    // wrapped by a full turn to -45.
    EXPECT_EQ(w.Angle(), -45);
}

TEST(LinkStateWidgetTest, RestartsFromZeroWithOneTimer)
{
    LinkStateWidget w;
    w.SetBusy();
    QTimer* first = OnlyTimer(w);
    QMetaObject::invokeMethod(first, "timeout");
    QMetaObject::invokeMethod(first, "timeout");
    // Two timeouts, two steps: 2 * -45 = -90.
    EXPECT_EQ(w.Angle(), -90);
    // Starting again replaces the timer, so the pointer in first must not be used after this call.
    w.SetBusy();
    EXPECT_EQ(w.Angle(), 0);
    // No deferred deletions are sent here, so the old timer has to be gone from the children as
    // soon as SetBusy() returns.
    OnlyTimer(w);
    w.SetBusyFail();
    QTimer* fail = OnlyTimer(w);
    ASSERT_NE(fail, nullptr);
    QMetaObject::invokeMethod(fail, "timeout");
    // The first timeout after the change shows the new picture unturned, so this animation starts
    // from zero as well.
    EXPECT_EQ(Shown(w), Turned(":busy_fail_0", 0));
    EXPECT_EQ(Look(&w), QStringLiteral("fail"));
    w.SetOk();
    EXPECT_EQ(Look(&w), QStringLiteral("ok"));
    // A fixed state removes the timer altogether; one left running would go on drawing over the
    // green square.
    EXPECT_TRUE(w.findChildren<QTimer*>().isEmpty());
    w.SetBusy();
    // Called in the middle of an animation, so that there is a timer for it to remove.
    w.StopAndHide();
    EXPECT_TRUE(w.isHidden());
    EXPECT_TRUE(w.findChildren<QTimer*>().isEmpty());
}
