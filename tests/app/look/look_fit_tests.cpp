// Windows on a 1280 x 720 laptop screen (app_look_fit_tests runs the look program on one): every
// window within the screen, with room for a window manager's frame at its opening and smallest
// size; every button on-screen and whole; no large light area in the dark windows; no log line
// wider than its view that neither wraps nor scrolls; the focus frame round its control. Dialogs
// that a panel opens are looked at as their opener builds them (its style sheet, the focus exec
// gives). Each finding fails.
#include "LookCheck.h"

#include "facade/live/BathyFixture.h"
#include "facade/live/FWDFixture.h"

#include "CustomControls/ExitDialog.h"
#include "CustomControls/OpenRecordingDialog.h"
#include "CustomControls/PanelItem.h"
#include "CustomControls/PersistentNeverShowAgainDialog.h"
#include "Dialogs/CommandTerminal.h"
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "Dialogs/ConnectionDialog/VersionWidget.h"
#include "Dialogs/OperationProgressDialog.h"
#include "Dialogs/OptionsDialog.h"
#include "Dialogs/SaveConfigDialog.h"
#include "RecordedSession/TagInfo.h"
#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/Detection/SerialPortSetupDialog.h"
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"
#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "Tags/FrameTagDialog.h"
#include "app/MainWindow.h"
#include "app/MultiSonarView.h"
#include "BottomPanelControls/BottomPanel.h"
#include "BottomPanelControls/PlaybackControlsView.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "machines/playback/PlaybackFixtures.h"
#include "imaging/Serial2.h"
#include "navigation/DeviceOperation.h"
#include "navigation/gui/AntennasPerspectiveView.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/NtripClientDialog.h"
#include "navigation/gui/ScriptedSelected.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/Tss1SetupDialog.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "views/ZoomViewWidget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFrame>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelk_gui_facade;

namespace {

const QSize kLaptop(1280, 720);
// What a window manager's frame takes: borders and a title bar.
const QSize kFrame(16, 48);

// The screen is read last, after the platform is known to be xcb. The size must match exactly: on
// 1280 x 800 the tests skip, because their findings hold for the one screen size.
bool OnLaptopScreen()
{
    return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb" &&
           QGuiApplication::primaryScreen()->geometry().size() == kLaptop;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave just the helper and the test would run on. The do-while makes it a single statement.
#define REQUIRE_LAPTOP_SCREEN()                                                                                \
    do {                                                                                                       \
        if (!OnLaptopScreen())                                                                                 \
            GTEST_SKIP() << "runs on the 1280 x 720 screen of app_look_fit_tests (ZELK_LOOK_SCREEN=1280x720x24)"; \
    } while (false)

// Several passes, since a resize or a show handled in one pass can post layout and paint events
// for the next.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Size first, then position: a 300 x 200 rectangle at 10,20 reads "300x200+10+20".
QString Rect(const QRect& r) { return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()); }

// The class name comes from the meta object, so it is the widget's run-time class and not the type
// of the pointer. A button with an object name reads like "QPushButton pExport".
QString Named(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) +
           (w->objectName().isEmpty() ? QString() : QStringLiteral(" ") + w->objectName());
}

// The part of w a person can see on the screen: clipped by every ancestor up to its window.
QRect SeenOnScreen(const QWidget* w)
{
    // Starts from the full rectangle in screen coordinates and cuts it at each ancestor. A button
    // 100 px wide at x 250 in a panel 300 px wide keeps 50 px. The walk stops after the window,
    // because a window that owns it does not clip it.
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return r;
}

// Inside a scroll area's view of window: reached by scrolling, not by the window's size.
bool Scrolled(const QWidget* w, const QWidget* window)
{
    // Looks for an ancestor that is the viewport of its parent scroll area. Children of the scroll
    // area outside its viewport, such as its scroll bars, do not count as scrolled and have to fit
    // like the rest.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport() == p)
            return true;
    return false;
}

// The findings of one look, named by the window and its state.
class Findings {
public:
    // Findings are collected and not failed at once, so a single run can show what is wrong with
    // several windows.
    void Add(const QString& where, const QString& what) { m_all << where + QStringLiteral(": ") + what; }
    // Collected findings become test failures here, so a test that gathers them has to call this
    // before it ends. The failures carry the source position of this loop, which is why each text
    // names its window.
    void Report() const
    {
        for (const QString& f : m_all)
            ADD_FAILURE() << f.toStdString();
    }
    const QStringList& All() const { return m_all; }

private:
    QStringList m_all;
};

// The window within the screen, with room for a frame when frame is set; every button shown in
// it whole and on the screen (buttons in scroll areas are reached by scrolling).
void CheckFits(QWidget* window, const QString& where, bool frame, Findings& out)
{
    const QRect screen = window->screen()->geometry();
    const QRect at = window->frameGeometry();
    if (!screen.contains(at))
        out.Add(where, QStringLiteral("the window %1 lies beyond the screen %2").arg(Rect(at), Rect(screen)));
    // The frame is added by hand, since frameGeometry holds no decorations when no window manager
    // draws them. The largest window that passes is 1264 x 672; one 1270 px wide lies within the
    // screen but needs 1286 px with its frame.
    if (frame && (at.width() + kFrame.width() > screen.width() || at.height() + kFrame.height() > screen.height()))
        out.Add(where, QStringLiteral("no room for a window manager's frame: %1 x %2 and %3 x %4 on %5 x %6")
                           .arg(at.width())
                           .arg(at.height())
                           .arg(kFrame.width())
                           .arg(kFrame.height())
                           .arg(screen.width())
                           .arg(screen.height()));
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // The window() comparison leaves out buttons of dialogs that are children of this window;
        // those are checked as windows of their own.
        if (!b->isVisible() || b->window() != window || Scrolled(b, window))
            continue;
        const QRect whole(b->mapToGlobal(QPoint(0, 0)), b->size());
        // Cut by the ancestors and then by the screen, so a button counts as clipped whether its
        // panel is too small or its window hangs over the edge. A single missing pixel is enough
        // for a finding.
        const QRect seen = SeenOnScreen(b) & screen;
        if (seen != whole) {
            const QString text = b->text().isEmpty() ? b->toolTip() : b->text();
            out.Add(where, QStringLiteral("button %1 \"%2\" at %3: %4 of it on the screen")
                               .arg(Named(b), text.left(40), Rect(whole), seen.isEmpty() ? QStringLiteral("nothing")
                                                                                           : Rect(seen)));
        }
    }
}

// Widgets of a dark window that are mostly light: more than 40 % of a widget of at least 2 % of
// the window (and 6000 px) lit beyond luminance 0.6; colour swatches and status squares are
// smaller. Texts are thin strokes and never reach it;
// the sonar views' images are left out. Only the innermost of nested light widgets is named.
void CheckLightAreas(QWidget* window, const QString& where, Findings& out)
{
    // Pending paints are carried out first, so the grab shows the current state.
    QCoreApplication::processEvents();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // Grabs the screen itself (window id 0) and not the widget, so the image holds what is really
    // displayed. That includes another window lying on top, so windows have to be looked at one by
    // one.
    const QImage grab = window->screen()
                            ->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    // For a window of 1280 x 720 the limit is 18432 px. For one of 400 x 300 two percent would be
    // 2400 px, so the floor of 6000 applies.
    const int least = std::max(6000, window->width() * window->height() / 50);
    const QString dir = qEnvironmentVariable("ZELK_LOOK_DIR");
    if (!dir.isEmpty()) {
        QString file = QStringLiteral("fit-") + where + QStringLiteral(".png");
        // Each run of other characters becomes one underscore: "ConnectionDialog at its smallest"
        // is saved as fit-ConnectionDialog_at_its_smallest.png. A second look under the same name
        // overwrites the first.
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]+")), QStringLiteral("_"));
        QDir().mkpath(dir);
        grab.save(QDir(dir).filePath(file));
    }
    std::vector<std::pair<const QWidget*, double>> light;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        bool image = false;
        // The walk begins at the widget itself, so a graphics view is left out together with
        // everything inside it, its viewport included.
        for (const QWidget* p = w; p && p != window; p = p->parentWidget())
            image = image || qobject_cast<const QGraphicsView*>(p);
        if (image)
            continue;
        // Moves the visible part from screen to image coordinates. Cutting it with the image's
        // rectangle keeps the pixel reads below in range, and a part that is wholly hidden becomes
        // empty and falls under the limit.
        const QRect r = SeenOnScreen(w).translated(-origin) & grab.rect();
        if (r.width() * r.height() < least)
            continue;
        int lit = 0, all = 0;
        // Every second pixel in both directions, a quarter of the area, is enough to estimate a
        // share.
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int x = r.left(); x <= r.right(); x += 2) {
                lit += look::Luminance(grab.pixel(x, y)) > 0.6;
                ++all;
            }
        // Compares in whole numbers: of 2500 samples, 1001 lit ones make a light area and 1000 do
        // not. The test on all also guards the division below.
        if (all && lit * 10 > all * 4)
            light.emplace_back(w, double(lit) / all);
    }
    // A second pass, because whether a widget is the innermost one is known only once all the
    // light ones are collected. A light list in a light panel drops the panel, as the panel is an
    // ancestor of another entry.
    for (const auto& [w, share] : light) {
        bool inner = true;
        for (const auto& other : light)
            inner = inner && (other.first == w || !w->isAncestorOf(other.first));
        if (inner)
            out.Add(where, QStringLiteral("a light area in a dark window: %1, %2 (%3 % light)")
                               .arg(Named(w), Rect(SeenOnScreen(w)))
                               .arg(int(share * 100)));
    }
}

// Every line of a text view either wraps, or the view scrolls sideways, or the line fits.
void CheckLogLines(QWidget* window, const QString& where, Findings& out)
{
    const auto check = [&](QAbstractScrollArea* view, QTextDocument* doc, bool wraps) {
        // A line can be cut off only when wrapping is off and the horizontal scroll bar is
        // forbidden. Under any other scroll bar policy the bar can appear, so such a view needs no
        // measuring.
        if (!view->isVisible() || wraps || view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return;
        // Lines are measured in the document's default font; text formatted with a font of its own
        // is still measured by this one.
        const QFontMetrics fm(doc->defaultFont());
        // The document margin lies on both sides: with a viewport of 300 px and a margin of 4 px,
        // a line has 292 px.
        const int room = view->viewport()->width() - 2 * int(doc->documentMargin());
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const int width = fm.horizontalAdvance(block.text());
            if (width > room) {
                out.Add(where, QStringLiteral("%1 cuts a line of %2 px at %3 px, neither wrapped nor scrolled: \"%4\"")
                                   .arg(Named(view))
                                   .arg(width)
                                   .arg(room)
                                   .arg(block.text().left(60)));
                // Stops at the first line that is cut, so a long log gives one finding and not one
                // for each line.
                return;
            }
        }
    };
    // The two editor classes share no base that offers document() or a wrap mode, so each passes
    // its own to the common check.
    for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>())
        check(e, e->document(), e->lineWrapMode() != QPlainTextEdit::NoWrap);
    for (QTextEdit* e : window->findChildren<QTextEdit*>())
        check(e, e->document(), e->lineWrapMode() != QTextEdit::NoWrap);
}

// The frame drawn round the control in focus hugs it: no box twice the control's height.
void CheckFocusFrame(QWidget* window, const QString& where, Findings& out)
{
    QWidget* focus = QApplication::focusWidget();
    // No widget has the focus while the application is inactive, and the focus may sit in another
    // window; in both cases there is nothing to measure.
    if (!focus || focus->window() != window)
        return;
    // Goes on past the first box, so each boxed frame between the control and its window is
    // measured.
    for (QWidget* p = focus->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* frame = qobject_cast<QFrame*>(p);
        if (!frame || frame->frameShape() != QFrame::Box)
            continue;
        // The 8 px leave room for the frame's line and margins round small controls. For a control
        // of 24 px a frame may be 56 px high.
        if (frame->height() > 2 * focus->height() + 8)
            out.Add(where, QStringLiteral("the focus frame %1 is %2 x %3 round %4 of %5 px")
                               .arg(Named(frame))
                               .arg(frame->width())
                               .arg(frame->height())
                               .arg(Named(focus))
                               .arg(focus->height()));
    }
}

// Every rule at once, on a window as it stands.
void CheckAll(QWidget* window, const QString& where, bool frame, Findings& out)
{
    // Callers resize or show a window right before this call, so the layout has to catch up before
    // anything is measured. The frame flag concerns CheckFits alone.
    Settle();
    CheckFits(window, where, frame, out);
    CheckLightAreas(window, where, out);
    CheckLogLines(window, where, out);
    CheckFocusFrame(window, where, out);
}

// The texts of window (whole, legible, not over each other) as the look program checks them.
void CheckTexts(QWidget* window, const QString& name, Findings& out)
{
    Settle();
    look::Look look;
    // The findings are filed under the picture the look program names in them, so that a failure
    // points to its image.
    for (const look::Finding& f : look.Check(window, name))
        out.Add(f.png, f.what);
}

// An operation of a device, half done.
class HalfDone : public DeviceOperationProgress {
public:
    QString GetName() const override { return QStringLiteral("Uploading the POS configuration"); }
};

// A case holds a factory, so its window is built when its turn comes; the light check grabs the
// screen and must not see a neighbour.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// A line as a head's log has them, longer than the log's view.
const QString kLongLogLine = QStringLiteral(
    "INFO - [1970:001 00:00:01.008] Command server listening on TCP port 2209 for the commands of the head's "
    "operator station");

}  // namespace

// Every dialog and tool window at its opening size and at its smallest.
TEST(LookFit, DialogsFitTheLaptopScreen)
{
    REQUIRE_LAPTOP_SCREEN();
    REQUIRE_PRIVATE_NETWORK();
    const auto insFacade = std::make_shared<ScriptedSelected>();
    // The serial port and the operation below are handed to dialogs by address, so they are
    // declared before the loop that builds and destroys those dialogs.
    Serial2 serial;
    HalfDone operation;
    const std::vector<DialogCase> dialogs = {
        {"ConnectionDialog", [] { return std::make_unique<ConnectionDialog>(); }},
        {"SystemLog", [] { return std::make_unique<SystemLog>(nullptr, Qt::Dialog); }},
        {"ApplanixSetupWizard",
         [insFacade] {
             // The empty weak pointer tells the wizard that there is no NTRIP dialog to share.
             return std::make_unique<ApplanixSetupWizard>(INSSystem(), std::make_shared<INSSetup>(), insFacade,
                                                          std::weak_ptr<NtripClientDialog>());
         }},
        {"RotatorTerminal", [] { return std::make_unique<RotatorTerminal>(); }},
        {"OptionsDialog", [] { return std::make_unique<OptionsDialog>(); }},
        {"SaveConfigDialog", [] { return std::make_unique<SaveConfigDialog>(); }},
        {"ConnectManuallyDialog", [] { return std::make_unique<ConnectManuallyDialog>(); }},
        {"Tss1SetupDialog", [] { return std::make_unique<Tss1SetupDialog>(nullptr); }},
        {"NtripClientDialog", [] { return std::make_unique<NtripClientDialog>(nullptr); }},
        {"SkyPlotDialog", [] { return std::make_unique<SkyPlotDialog>(); }},
        {"ApplanixFaultDetectionDialog", [] { return std::make_unique<ApplanixFaultDetectionDialog>(); }},
        {"OpenRecordingDialog", [] { return std::make_unique<OpenRecordingDialog>(); }},
        {"ExitDialog", [] { return std::make_unique<ExitDialog>(false, 100.0); }},
        {"FrameTagDialog", [] { return std::make_unique<FrameTagDialog>(std::weak_ptr<ITagRecorder>()); }},
        {"CommandTerminal", [] { return std::make_unique<CommandTerminal>(); }},
        {"HeatMapViewer", [] { return std::make_unique<HeatMapViewer>(); }},
        {"S7kServerMessageWindow", [] { return std::make_unique<S7kServerMessageWindow>(); }},
        {"SerialPortSetupDialog", [&serial] { return std::make_unique<SerialPortSetupDialog>(&serial); }},
        {"OperationProgressDialog", [&operation] { return std::make_unique<OperationProgressDialog>(&operation, 0); }},
        {"PersistentNeverShowAgainDialog",
         [] {
             return std::make_unique<PersistentNeverShowAgainDialog>(
                 "lookFit", "The head restarts after the update. Keep it powered until it answers again.", false);
         }},
        {"AntennasPerspectiveViewDialog", [] { return std::make_unique<AntennasPerspectiveViewDialog>(); }},
        {"ZoomViewWidget",
         [] {
             auto zoom = std::make_unique<ZoomViewWidget>(nullptr, Qt::Dialog);
             zoom->SetupZoomWedge();
             return zoom;
         }},
    };
    Findings findings;
    for (const DialogCase& c : dialogs) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        CheckAll(window.get(), QString::fromLatin1(c.name), true, findings);
        // minimumSize holds just what was set explicitly and is 0 where nothing was. If either
        // side is 0, as in 400 x 0, the whole size is replaced by the one the layout asks for.
        QSize least = window->minimumSize();
        if (least.isEmpty())
            least = window->minimumSizeHint();
        // Skipped when no smallest size is known, or when the window already has it, since a
        // second look would repeat the first.
        if (least.isValid() && !least.isEmpty() && least != window->size()) {
            window->resize(least);
            CheckAll(window.get(), QString::fromLatin1(c.name) + QStringLiteral(" at its smallest"), true, findings);
        }
        // Hidden, and the hiding carried out, so that the window is gone from the screen before
        // the next one is grabbed.
        window->hide();
        Settle();
    }
    // Reported after the loop, so findings in one dialog do not keep the later ones from being
    // looked at.
    findings.Report();
}

// The log views of the connection dialog with a head's long lines, and the system log: every
// line reads whole by wrapping or by scrolling.
TEST(LookFit, LogLinesWrapOrScroll)
{
    REQUIRE_LAPTOP_SCREEN();
    Findings findings;
    const std::vector<DialogCase> views = {
        {"LogWidget",
         [] {
             auto log = std::make_unique<LogWidget>(nullptr);
             log->SetLog(kLongLogLine + QStringLiteral("\nINFO - short line"));
             return log;
         }},
        {"VersionWidget",
         [] {
             auto version = std::make_unique<VersionWidget>(nullptr, nullptr);
             if (auto* text = version->findChild<QPlainTextEdit*>("versionText"))
                 text->setPlainText(kLongLogLine);
             return version;
         }},
        {"SystemLog",
         [] {
             auto log = std::make_unique<SystemLog>(nullptr, Qt::Dialog);
             // The two copies are joined without a line break, so they form a single block of
             // twice the width.
             if (auto* text = log->findChild<QTextEdit*>("systemLogTextEdit"))
                 text->setPlainText(kLongLogLine + kLongLogLine);
             return log;
         }},
    };
    for (const DialogCase& c : views) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Settle();
        // The log and version views are shown on their own here and not inside their dialog, so
        // their fit on the screen is not judged, just their lines and colours.
        CheckLogLines(window.get(), QString::fromLatin1(c.name), findings);
        CheckLightAreas(window.get(), QString::fromLatin1(c.name), findings);
    }
    findings.Report();
}

namespace {

void CloseWindow(std::unique_ptr<MainWindow>& window)
{
    // The order follows a real exit: the window closes, then the slot for the application's quit
    // runs, called by name because the test application does not quit here. Then the window is
    // destroyed, and the events that this leaves behind are processed. The caller's pointer is
    // null afterwards.
    window->close();
    QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
    window.reset();
    QCoreApplication::processEvents();
}

// The main window as it opens, and at its smallest with the settings and the time trace shown.
void CheckMainWindow(MainWindow& window, const QString& name, Findings& out)
{
    window.activateWindow();
    // No room for a frame is asked for at the opening size, so the main window may fill the
    // screen. At its smallest size it is asked for.
    CheckAll(&window, name, false, out);
    QTest::keyClick(&window, Qt::Key_F1);
    // The dock may appear some time after the key press, and it has to be there before the window
    // is shrunk, since docks take part in the smallest layout.
    WaitUntil([&] { return window.GetTimeTraceDock()->isVisible(); }, 5000);
    if (window.GetSettingsDock())
        window.GetSettingsDock()->show();
    // Read after the docks are shown and restored at the end, so the caller gets the window back
    // at the size it had before shrinking.
    const QSize opened = window.size();
    window.resize(window.minimumSize());
    Settle();
    CheckAll(&window, name + QStringLiteral(" at its smallest, with its docks"), true, out);
    QTest::keyClick(&window, Qt::Key_F4);
    window.resize(opened);
    Settle();
}

// The description has no line break, so it is up to the view that lists the tag to make it
// readable.
TAG_INFO LongTag(std::int64_t ping, double time)
{
    auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
    t->SetPingNumber(ping);
    t->SetTime(time);
    t->SetDuration(0.0);
    t->SetDescription("Pipe crossing at the northern edge of the survey area, diver on the line");
    return t;
}

}  // namespace

// A live head of each kind on kestro, connected through the window's facade.
class LookFitLive : public ::testing::TestWithParam<const char*> {};

// Runs once for each value of the suite below. The settings and the head have to be ready before
// the main window is built, and the connection is then made through the window's own facade.
TEST_P(LookFitLive, MainWindowFitsTheLaptopScreen)
{
    REQUIRE_LAPTOP_SCREEN();
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(KestroProcess::Program()))
        GTEST_SKIP() << "kestro is not built beside the test binary";
    const bool fwd = QString::fromLatin1(GetParam()) == "fwd";
    SetSonarBuilderFactory(nullptr);
    // Emptied before the window is built, so that heads stored by an earlier test do not affect
    // how it starts.
    WriteLastUsedSonars({});
    // The same serial goes to the started head, the prepared settings and the connection request;
    // they have to agree for the window to connect to this head.
    const QString serial = fwd ? "5679" : "1239";
    // Declared before the window, so that on an early return the window is destroyed first and the
    // head outlives it.
    KestroAt head;
    ASSERT_TRUE(head.Start("127.0.0.1", serial, fwd ? kFWDPartNumber : kKestroPartNumber));
    std::shared_ptr<SonarInfo> info;
    if (fwd) {
        PrepareFWDSettings({serial});
        info = FWDHeadInfo("127.0.0.1", serial, 0);
    } else {
        PrepareHeadSettings(kKestroPartNumber, KestroHeadInfo()->GetModelKind(), {serial});
        info = RequestHead("127.0.0.1", serial, 0);
    }
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
    // The dialog gets findings of its own, reported at once, so they are not lost if an assertion
    // further down ends the test. It is then rejected, as it would otherwise cover the main window
    // in the screen grab.
    if (auto* dialog = qobject_cast<QDialog*>(window->GetConnectionDialog()); dialog && dialog->isVisible()) {
        Findings dialogFindings;
        CheckAll(dialog, QStringLiteral("ConnectionDialog over the window"), true, dialogFindings);
        dialogFindings.Report();
        dialog->reject();
    }
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(info);
    window->GetVeduru()->Connect(request);
    // Connecting goes on after Connect has returned, so the test polls, for up to 30 s, until the
    // facade lists something connected.
    ASSERT_TRUE(WaitUntil([&] { return !window->GetVeduru()->GetProteges().empty(); }, 30000));
    auto* bar = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(bar, nullptr);
    // The current page is asked for anew at each poll, because the bar can switch pages while
    // connecting. An enabled page means the window is checked in its connected state.
    ASSERT_TRUE(WaitUntil([&] { return bar->currentWidget() && bar->currentWidget()->isEnabled(); }, 30000));
    Findings findings;
    CheckMainWindow(*window, QStringLiteral("MainWindow-") + GetParam(), findings);
    CloseWindow(window);
    findings.Report();
}

// Names the two runs after their parameter, as in
// Heads/LookFitLive.MainWindowFitsTheLaptopScreen/bathy, instead of by index.
INSTANTIATE_TEST_SUITE_P(Heads, LookFitLive, ::testing::Values("bathy", "fwd"),
                         [](const auto& info) { return std::string(info.param); });

// A recording played back: the window, the playback bar, the Tags panel with a long
// description, and every dialog of the Playback Controls as its button opens it.
TEST(LookFit, PlaybackAndTheDialogsItsPanelsOpen)
{
    REQUIRE_LAPTOP_SCREEN();
    REQUIRE_PRIVATE_NETWORK();
    // Declared before the window, because its destructor removes the folder that holds the session
    // being played.
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    SetRecordingArea(area.path());
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    // The helper can fail with fatal assertions of its own, which would leave just the helper; the
    // macro makes them end this test too.
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 300));
    // The recording is passed as on a command line, with the program's name as the first entry.
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui", "-OpenRecording", session});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* stack = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    // Waits first for the bar to switch to the playback page and then for that page to become
    // enabled, as the recording takes time to load.
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(stack->currentWidget()) != nullptr; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return stack->currentWidget()->isEnabled(); }, 20000));
    // An open connection dialog would lie over the window and, if modal, block the clicks below.
    if (auto* dialog = qobject_cast<QDialog*>(window->GetConnectionDialog()); dialog && dialog->isVisible())
        dialog->reject();
    Findings findings;

    // The Tags panel open, a tag with a long description in it.
    const auto playback = window->GetVeduru()->GetPlayback();
    ASSERT_TRUE(playback);
    playback->TagScan(LongTag(5, 100.5));
    QScrollArea* scroll = window->GetSettingsDock()->findChild<QScrollArea*>("SettingsScrollArea");
    auto* page = qobject_cast<SettingsPanel*>(window->GetSidePanel()->GetStack()->currentWidget());
    // Both are used below without further checks, so a missing one ends the test here.
    ASSERT_TRUE(scroll && page);
    QPushButton* openers[6] = {};
    for (const QPointer<PanelItem>& item : page->GetItems()) {
        // The list holds QPointers, which turn null when an item has been deleted.
        if (!item)
            continue;
        item->SetExpanded(true);
        Settle();
        if (item->GetKey() == "tags") {
            // The tag may reach the list some time after TagScan, so its first row is awaited
            // before the texts are checked.
            WaitUntil([&] { return item->findChild<QAbstractItemView*>() &&
                                   item->findChild<QAbstractItemView*>()->model()->rowCount() > 0; },
                      5000);
            scroll->ensureWidgetVisible(item, 0, 0);
            CheckTexts(item, QStringLiteral("Tags-long"), findings);
        }
    }
    // Object names of the opener buttons, looked up after the items above have been expanded. The
    // 6 also sizes the openers array and bounds the loop below, so all three change together.
    const char* const names[6] = {"pPreferences",     "pExport",   "pExportCurrentPing", "pExportVideo",
                                  "export2S7kPushButton", "export2GridDbPushButton"};
    for (int i = 0; i < 6; ++i)
        openers[i] = window->findChild<QPushButton*>(names[i]);
    // Each dialog as its button opens it: looked at while its exec runs, then cancelled.
    for (QPushButton* opener : openers) {
        // A button that the window does not have gives a null entry and is passed over.
        if (!opener)
            continue;
        SCOPED_TRACE(opener->objectName().toStdString());
        // The click is made at the button's place, so the button is first scrolled into the
        // visible part of the panel.
        scroll->ensureWidgetVisible(opener, 0, 0);
        Settle();
        bool seen = false;
        QTimer poll;
        poll.setInterval(50);
        // The click below does not return while the dialog's exec runs, so the checks are made
        // from this timer, which fires inside the exec's own event loop. The captured references
        // stay valid because the timer is stopped before they go out of scope.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Not yet open, already looked at, or a message box: in each case this tick does
            // nothing and the polling goes on.
            if (!dialog || seen || qobject_cast<QMessageBox*>(dialog))
                return;
            // Set before the checks, since they process events and the timer can fire again in the
            // middle of them; a second tick would otherwise start the same checks anew.
            seen = true;
            // A popup that closes itself once its work is done may be gone before it is exposed.
            (void)QTest::qWaitForWindowExposed(dialog);
            const QString name = QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral("-opened");
            CheckAll(dialog, name, true, findings);
            CheckTexts(dialog, name, findings);
            // Ends the exec, which lets the mouseClick below return and the loop go on to the next
            // button.
            dialog->reject();
        });
        poll.start();
        QTest::mouseClick(opener, Qt::LeftButton);
        poll.stop();
        // Still false when the click came back without the poll having met a modal dialog.
        EXPECT_TRUE(seen) << opener->objectName().toStdString() << " opened no dialog";
    }
    // Reported before the main window is looked at, which has a list of its own, so the dialogs'
    // findings are already recorded by then.
    findings.Report();
    Findings windowFindings;
    CheckMainWindow(*window, QStringLiteral("MainWindow-playback"), windowFindings);
    CloseWindow(window);
    windowFindings.Report();
}

// A geometry stored on a larger screen: the window opens shrunk to this one.
TEST(LookFit, AStoredLargerGeometryShrinksToTheScreen)
{
    REQUIRE_LAPTOP_SCREEN();
    REQUIRE_PRIVATE_NETWORK();
    WriteLastUsedSonars({});
    // Lives outside the block, so the geometry survives the first window and can be stored after
    // that window is gone.
    QByteArray large;
    {
        auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
        window->setGeometry(0, 0, 1600, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Taken from a window really shown at 1600 x 1000, because saveGeometry packs the geometry
        // in a binary form of Qt's own. It has to be read before CloseWindow destroys the window.
        large = window->saveGeometry();
        CloseWindow(window);
    }
    // Written after the first window has closed, so that nothing it stores while closing replaces
    // the large geometry, and before the second is built, which is to find it.
    WriteSetting(QString::fromLatin1(MainWindow::kSettingsGroup), QStringLiteral("main_window_geometry"), large);
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
    // Checks size and position together: a window 1600 px wide cannot lie within 1280, and neither
    // can a small one placed beyond the edge. The check is not fatal, so the window is still
    // closed in order.
    EXPECT_TRUE(window->screen()->geometry().contains(window->frameGeometry())) << Rect(window->frameGeometry()).toStdString();
    CloseWindow(window);
}
