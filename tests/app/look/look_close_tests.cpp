// Every tool window opened as its opener opens it, under Xvfb without a window manager: it opens
// centred over the main window, closes with its own "Close" button and with Escape, and opens
// again where the user left it. The dialogs keep a title bar under a window manager. A finding
// names the window, the widget and the measure.
#include "CustomControls/ToolWindow.h"
#include "Dialogs/CommandTerminal.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "Dialogs/LoadConfigDialog.h"
#include "Dialogs/OptionsDialog.h"
#include "Dialogs/SaveConfigDialog.h"
#include "SettingsPanelControls/DeveloperToolPanel.h"
#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/PeripheralControl/gui/PeripheralToolPanel.h"
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"
#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"
#include "views/ZoomViewWidget.h"

#include "CustomControls/OpenRecordingDialog.h"
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "Export/S7kExport/GridDbExportDialog.h"
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"
#include "SettingsPanelControls/Detection/SerialPortSetupDialog.h"
#include "Tags/FrameTagDialog.h"
#include "imaging/Serial2.h"
#include "navigation/gui/AntennasPerspectiveView.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/NtripClientDialog.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/Tss1SetupDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelk_gui_facade;

namespace {

// Callers turn false into a skip, so a run without an X server passes instead of failing. The
// platform name is tested as well as DISPLAY because DISPLAY can be set while Qt runs on another
// platform, such as offscreen.
bool CloseCheckOnXcb() { return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb"; }

// Makes five passes because handling one event can post the next, as when a click closes a window
// and the closing posts more events. It does not wait for time to pass, and it does not carry out
// deleteLater, which is why Closed sends those deletions itself.
void SettleClose()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The tool window shown now among the top-level widgets (titled title), or nullptr.
QWidget* ShownWindow(const QString& title)
{
    // Hidden windows are passed over, so one that was closed but still exists under the same title
    // is not mistaken for a newly opened one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

QPushButton* CloseButtonOf(QWidget* window)
{
    // findChildren also descends into dialogs owned by the window, so the b->window() test keeps
    // out a button that would close a different window. The ampersand marks a mnemonic: "&Close"
    // is compared as "Close".
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && b->window() == window && QString(b->text()).remove('&') == "Close")
            return b;
    return nullptr;
}

// A window is closed once it is hidden or gone.
bool Closed(const QPointer<QWidget>& window)
{
    // The order matters: settling lets a close schedule its deletion, and the next line then
    // carries that deletion out. The QPointer is passed by reference and turns null at that
    // moment, so the last line does not touch a deleted window.
    SettleClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !window || !window->isVisible();
}

struct ToolWindowCase {
    // Doubles as the search key for ShownWindow, so it has to equal the window's title to the
    // letter.
    const char* title;
    // Opens the window as its opener does, from the panel of the main window.
    std::function<void(QWidget* panel)> open;
};

TEST(LookOfToolWindows, OpenCentredCloseFromThemselvesAndReopenWhereLeft)
{
    if (!CloseCheckOnXcb())
        GTEST_SKIP() << "no X display (xvfb-run)";
    // Opened by other looks before, they would open where those left them.
    tool_window::ForgetPlaces();
    // Owns the central widget, and through it the three panels, so the pointers the cases capture
    // stay valid until the test returns.
    QMainWindow main;
    auto* central = new QWidget(&main);
    auto* column = new QVBoxLayout(central);
    auto* developer = new DeveloperToolPanel(central);
    auto* peripheral = new PeripheralToolPanel(central);
    auto* s7k = new S7kServerPanel(central);
    column->addWidget(developer);
    column->addWidget(peripheral);
    column->addWidget(s7k);
    column->addStretch(1);
    main.setCentralWidget(central);
    main.setWindowTitle("Main");
    // Not at the screen's corner: a window at 0,0 is plainly not centred over it.
    main.setGeometry(250, 180, 1100, 720);
    main.show();
    // The main window must be on the screen before any case opens, because the centring below is
    // measured against its real geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // An ASSERT in a lambda leaves the lambda and not the test. After a missing button the test
    // goes on to the window lookup, which then stops it with "did not open".
    const auto click = [](QWidget* panel, const char* name) {
        auto* button = panel->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // The first three cases press the button a user would press; the others build the window
    // themselves with the panel as parent. The heat map case calls no show, so that window has to
    // appear as a result of its construction.
    const std::vector<ToolWindowCase> cases = {
        {"KESTRO Terminal", [&](QWidget*) { click(developer, "cmdLaunchButton"); }},
        {"Rotator Terminal", [&](QWidget*) { click(peripheral, "terminalLaunchButton"); }},
        {"Data Server Message Window", [&](QWidget*) { click(s7k, "OpenMessageWindowButton"); }},
        {"Leakage Detection Heat Map", [](QWidget* panel) { new HeatMapViewer(panel); }},
        {"System Log",
         [](QWidget* panel) {
             auto* log = new SystemLog(panel, Qt::Dialog);
             // The object is deleted on closing, so each opening builds a new one, and a
             // remembered position cannot come from the object itself.
             log->setAttribute(Qt::WA_DeleteOnClose);
             log->open();
         }},
        {"Graphical Zoom View",
         [](QWidget* panel) {
             auto* zoom = new ZoomViewWidget(panel, Qt::Dialog);
             zoom->SetupZoomWedge();
             zoom->setWindowTitle("Graphical Zoom View");
             zoom->setAttribute(Qt::WA_DeleteOnClose);
             zoom->show();
         }},
    };
    for (const ToolWindowCase& c : cases) {
        const std::string name = c.title;
        SCOPED_TRACE(name);
        // Settles once so the title search can find the window, and again after exposure so that
        // late moves are done before its position is read. Returns nullptr when no window with the
        // title is visible, which the callers assert on.
        const auto open = [&]() -> QWidget* {
            c.open(central);
            SettleClose();
            QWidget* window = ShownWindow(c.title);
            if (window) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            }
            SettleClose();
            return window;
        };
        // A QPointer, because closing may delete the window and a plain pointer would then dangle
        // in the checks that follow.
        QPointer<QWidget> window = open();
        ASSERT_TRUE(window) << name << ": did not open";
        // With no window manager the main window covers x 250 to 1349 and y 180 to 899, so its
        // centre is 799,539. A 600 x 400 tool window at 500,340 has the same centre. The 4 px
        // allowed are the sum of both axes: 3 and 1 pass, 3 and 2 fail.
        const QPoint off = window->frameGeometry().center() - main.frameGeometry().center();
        EXPECT_LE(off.manhattanLength(), 4) << name << ": opened " << off.x() << "," << off.y()
                                            << " px from the main window's centre (at " << window->x() << ","
                                            << window->y() << ")";

        QPushButton* close = CloseButtonOf(window);
        EXPECT_NE(close, nullptr) << name << ": no visible \"Close\" button";
        if (close) {
            QTest::mouseClick(close, Qt::LeftButton);
            EXPECT_TRUE(Closed(window)) << name << ": its \"Close\" button left it open";
        }

        window = open();
        ASSERT_TRUE(window) << name << ": did not open again";
        // No window manager hands out the activation here, so the test makes the window active
        // itself and lets the events arrive before it sends Escape.
        QApplication::setActiveWindow(window);
        window->activateWindow();
        SettleClose();
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(Closed(window)) << name << ": Escape left it open";
        // After a failed Escape the window is closed by hand, so the next opening does not find
        // this one by its title.
        if (window && window->isVisible())
            window->close();

        // Moved by the user, closed, opened again: where it was left.
        window = open();
        ASSERT_TRUE(window) << name << ": did not open a third time";
        // With the main window at 250,180 this is 290,210. Only a window of 1020 x 660 would be
        // centred there, so for other sizes a match below means the place was remembered and not
        // computed afresh.
        const QPoint left = main.pos() + QPoint(40, 30);
        window->move(left);
        SettleClose();
        window->close();
        // Fatal, because a window still open at this place would pass the position check without
        // having been reopened.
        ASSERT_TRUE(Closed(window)) << name;
        window = open();
        ASSERT_TRUE(window) << name << ": did not open a fourth time";
        EXPECT_EQ(window->pos(), left) << name << ": opened at " << window->x() << "," << window->y()
                                       << " instead of where it was left";
        window->close();
        EXPECT_TRUE(Closed(window)) << name;
    }
}

// Every dialog a user opens has a button that closes it, and Escape closes it too.
TEST(LookOfToolWindows, DialogsCloseFromThemselves)
{
    if (!CloseCheckOnXcb())
        GTEST_SKIP() << "no X display (xvfb-run)";
    // Declared ahead of the factories because one of them passes its address to a dialog; it has
    // to outlive that dialog.
    Serial2 serial;
    // Factories and not finished dialogs: each one is built just before its check and destroyed
    // before the next, so they do not cover or influence each other. They have no parent, which
    // leaves the unique_ptr as their owner.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"ConnectionDialog", [] { return std::make_unique<ConnectionDialog>(); }},
        {"OptionsDialog", [] { return std::make_unique<OptionsDialog>(); }},
        {"LoadConfigDialog", [] { return std::make_unique<LoadConfigDialog>(); }},
        {"SaveConfigDialog", [] { return std::make_unique<SaveConfigDialog>(); }},
        {"ConnectManuallyDialog", [] { return std::make_unique<ConnectManuallyDialog>(); }},
        {"Tss1SetupDialog", [] { return std::make_unique<Tss1SetupDialog>(nullptr); }},
        {"NtripClientDialog", [] { return std::make_unique<NtripClientDialog>(nullptr); }},
        {"SkyPlotDialog", [] { return std::make_unique<SkyPlotDialog>(); }},
        {"AntennasPerspectiveViewDialog", [] { return std::make_unique<AntennasPerspectiveViewDialog>(); }},
        {"ApplanixFaultDetectionDialog", [] { return std::make_unique<ApplanixFaultDetectionDialog>(); }},
        {"OpenRecordingDialog", [] { return std::make_unique<OpenRecordingDialog>(); }},
        {"FrameTagDialog",
         [] { return std::make_unique<FrameTagDialog>(std::weak_ptr<ITagRecorder>(), TAG_INFO(), false); }},
        {"S7kExportDialog", [] { return std::make_unique<S7kExportDialog>(); }},
        {"ImageExportDialog", [] { return std::make_unique<ImageExportDialog>(); }},
        {"ExportCurrentPingDialog", [] { return std::make_unique<ExportCurrentPingDialog>(); }},
        {"GridDbExportDialog", [] { return std::make_unique<GridDbExportDialog>(); }},
        {"VideoExportDialog", [] { return std::make_unique<VideoExportDialog>(); }},
        {"SerialPortSetupDialog", [&serial] { return std::make_unique<SerialPortSetupDialog>(&serial); }},
    };
    // Compared whole and case-sensitively once the ampersand is removed: "&Cancel" counts, "Close
    // all" does not.
    const QStringList closing = {"Close", "Cancel", "OK", "Abort", "Done"};
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << name;
        SettleClose();
        QAbstractButton* button = nullptr;
        // Keeps the first match, and looks at QAbstractButton so that tool buttons count as well
        // as push buttons.
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (!button && b->isVisible() && b->isEnabled() && b->window() == dialog.get() &&
                closing.contains(QString(b->text()).remove('&')))
                button = b;
        // Gathered for the failure message alone. Disabled buttons are listed too, and a button
        // without text appears by its object name.
        QStringList shown;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->isVisible())
                shown << (b->text().isEmpty() ? b->objectName() : b->text());
        EXPECT_NE(button, nullptr) << name << ": no visible button that closes it (" << closing.join(", ").toStdString()
                                   << "); its buttons: " << shown.join(", ").toStdString();
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
            SettleClose();
            EXPECT_FALSE(dialog->isVisible()) << name << ": its \"" << button->text().toStdString()
                                              << "\" button left it open";
        }
        // The same object is shown a second time, so Escape is tried on a dialog that has already
        // been through one closing.
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << name;
        QApplication::setActiveWindow(dialog.get());
        SettleClose();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        SettleClose();
        EXPECT_FALSE(dialog->isVisible()) << name << ": Escape left it open";
        dialog->hide();
    }
}

// Under a window manager a dialog is moved by its title bar: a customised frame keeps one.
TEST(LookOfToolWindows, DialogsKeepTheirTitleBar)
{
    // These dialogs are built but not shown, since the window flags can be read straight after
    // construction. That is why this test has no display check.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"ConnectionDialog", [] { return std::make_unique<ConnectionDialog>(); }},
        {"OptionsDialog", [] { return std::make_unique<OptionsDialog>(); }},
        {"LoadConfigDialog", [] { return std::make_unique<LoadConfigDialog>(); }},
        {"SaveConfigDialog", [] { return std::make_unique<SaveConfigDialog>(); }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        const Qt::WindowFlags flags = dialog->windowFlags();
        // Flags without CustomizeWindowHint pass, since Qt then adds the usual decorations. With
        // that hint Qt gives just what is asked for, so a close button hint alone fails and adding
        // WindowTitleHint passes.
        EXPECT_TRUE(!(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowTitleHint))
            << name << ": window flags 0x" << std::hex << int(flags) << " give no title bar";
    }
}

}  // namespace
