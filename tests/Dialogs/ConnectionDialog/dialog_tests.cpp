// The connection dialog with the real facade against kestro and virlo inside the test's network
// namespace: the automatic attempt, a connection by click with auto-close, the remembered heads
// connecting without a click, mismatching firmware and "Connect Anyway", a lost and regained
// control line, a head pair, log retrieval and the Escape key.
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"
#include "Dialogs/ConnectionDialog/LinkStateWidget.h"
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "Dialogs/ConnectionDialog/VersionWidget.h"
#include "Engine/ConnectionStatus.h"
#include "RecordedSession/RecordingInfo.h"
#include "facade/BathyVeduru.h"
#include "facade/Veduru.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include "Support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Runs the connection dialog against real child processes and checks what its widgets show while
// connections come, fail and go. The DialogTest fixture writes the settings files before Make
// creates the facade and then the dialog, and Drop takes them down in reverse. Tests start a
// Kestro, connect by clicks or by handing a request straight to the dialog, and then poll with
// WaitFor, since states arrive through the event loop. The ConnectionDialogForm tests do without
// the fixture and check the bare dialog with no head running.
const QString kPart = QStringLiteral("62810-1-b");
// The versions the head reports in discovery (kestro's own welcome carries none).
const QString kDsp = QStringLiteral("5.5.93");
// Longer than the "7141-master" that PrepareSettings stores as the expected value. Heads carrying
// it are still expected to connect without the firmware question, so the stored value does not
// have to be the whole string.
const QString kFpga = QStringLiteral("7141-master-1187-3f2c9e1");

// kestro on one loopback address with its own simulation root. A healthy head finds its reset
// registers; without them its log holds ERROR lines.
class Kestro {
public:
    // Returns true only once the process has printed its ready line, so a test may connect as soon
    // as this succeeds. It can be called again on the same object: the old process is stopped
    // first, and the temporary directory with its log file is kept.
    bool Start(const QString& address, const QString& serial, bool healthy = true, const QString& part = kPart)
    {
        Stop();
        m_proc = std::make_unique<QProcess>();
        QDir(m_dir.path()).mkpath("sim/mnt");
        const QString registers = m_dir.filePath("sim/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers");
        // Clears what an earlier start of this object left behind; otherwise a start with healthy
        // set to false would still find the registers.
        QDir(registers).removeRecursively();
        if (healthy) {
            QDir().mkpath(registers);
            for (const char* name : {"SYSCR", "SWRST"}) {
                QFile f(registers + "/" + name);
                if (!f.open(QIODevice::WriteOnly)) return false;
                // The file is flushed and closed when f leaves the loop body, so both registers
                // are on disk before the process starts.
                f.write("0\n");
            }
        }
        m_proc->setWorkingDirectory(m_dir.path());
        // readAll below reads standard output; merging the channels makes the ready line visible
        // there even if it is written to standard error.
        m_proc->setProcessChannelMode(QProcess::MergedChannels);
        m_proc->start(QStringLiteral(ZELK_KESTRO), {"-B", address, "-D", m_dir.filePath("sim"), "-L",
                                                    m_dir.filePath("kestro.log"), "-S", "#" + serial, "-N", part});
        if (!m_proc->waitForStarted()) return false;
        // Collects the output over all polls, because the ready line may arrive split between two
        // reads.
        QByteArray out;
        return WaitFor([&] {
            out += m_proc->readAll();
            return out.contains("Starting periodic household process");
        });
    }
    void Stop()
    {
        // Does nothing when no process was started or it has already ended, so Start and the
        // destructor can call Stop without checking.
        if (m_proc && m_proc->state() != QProcess::NotRunning) {
            // A kill gives the process no chance to say goodbye, which is what the lost control
            // line test needs.
            m_proc->kill();
            // Waits until the process is really gone, so that the next Start can bind the same
            // address.
            m_proc->waitForFinished();
        }
        m_proc.reset();
    }
    // Ends the process before the members go, so the temporary directory is not removed under a
    // running head.
    ~Kestro() { Stop(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_proc;
};

// What the facade needs to run a head: the firmware expectation and an active connection.
void PrepareSettings(const QString& expectedDsp, const QStringList& serials)
{
    // Settings written by an earlier test would otherwise decide how this one connects.
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
    // With no remembered heads the automatic attempt has nothing to connect, which the tests that
    // click their way through rely on.
    WriteLastUsedSonars({});
    // Exists only to turn the part number into the model kind under which the factory settings are
    // filed.
    SonarInfo probe;
    probe.SetValue(SonarInfo::PartNumber, kPart);
    SettingsPtr factory = OpenSonarKindFactorySettings(probe.GetModelKind(), false);
    factory->setValue("Firmware/expected_version", expectedDsp);
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    for (const QString& serial : serials) {
        // Settings are kept per head under part number and serial, for example "62810-1-b_1234". A
        // test using another serial or part has to write its own entry, as PrepareForwardLooking
        // does.
        SettingsPtr sonar = OpenSonarSettings(kPart + "_" + serial, true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
    }
}

// Builds the description of a head by hand, with versions that meet the stored expectation. The
// head pairs give their primary privilege 0 and their secondary 1.
std::shared_ptr<SonarInfo> Head(const QString& address, const QString& serial, int privilege)
{
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, kPart);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetValue(SonarInfo::FwDsp, kDsp);
    head->SetValue(SonarInfo::FwFpga, kFpga);
    head->SetPrivilege(privilege);
    return head;
}

// The reply virlo is started with, and so what discovery learns about the head. VirloReply("1234",
// "4.0.0", "6000-old") yields serial 1234 with fw_dsp 4.0.0 and fw_fpga 6000-old, while the part
// number is kPart in every reply. All four values are filled in by one arg call, so a percent sign
// inside a value would not be replaced again.
QString VirloReply(const QString& serial, const QString& dsp = kDsp, const QString& fpga = kFpga)
{
    return QStringLiteral("<zelk><partno>%1</partno><serial>%2</serial><fw_dsp>%3</fw_dsp><fw_fpga>%4</fw_fpga></zelk>")
        .arg(kPart, serial, dsp, fpga);
}

// Shared ground for the tests that connect heads. SetUp only prepares settings; each test calls
// Make itself, so it can add settings or start processes before the facade exists.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_NAMESPACE();
        // Two serials, because the pair tests use 5678 as their second head.
        PrepareSettings(QStringLiteral("5.5.93"), {QStringLiteral("1234"), QStringLiteral("5678")});
    }
    // Runs after the locals of the test body are destroyed, so the Kestro processes are already
    // stopped when dialog and facade go. A test that has called Drop itself is fine, as resetting
    // empty pointers does nothing.
    void TearDown() override { Drop(); }
    // To build a second dialog within one test, call Drop first; that keeps the order of
    // destruction and lets the old facade finish before the new one starts.
    void Make()
    {
        veduru = std::make_shared<Veduru>();
        dialog = std::make_unique<ConnectionDialog>();
        dialog->SetVeduru(veduru);
    }
    // The dialog first, then the facade, which remembers its heads as it goes.
    void Drop()
    {
        dialog.reset();
        veduru.reset();
    }
    // Looks the widget up by object name and gives null if there is none of that name and type.
    // The callers use the result directly, so a renamed widget must be renamed here too.
    template <typename T>
    T* Child(const char* name) const
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QTabWidget* Tabs() const { return Child<QTabWidget>("tabWidget"); }
    QString CurrentTab() const { return Tabs()->currentWidget()->objectName(); }
    // Null while the row does not exist yet. This lets the WaitFor conditions run before the
    // facade has delivered its first status.
    ConnectionStateLines* Lines(size_t row) const
    {
        return row < dialog->GetRows().size() ? dialog->GetRows()[row]->stateLines : nullptr;
    }
    // Empty for a missing row, so a comparison with an expected text simply fails and the wait
    // goes on. For a row that exists, the label must exist as well.
    QString LineText(size_t row, const char* label) const
    {
        auto* lines = Lines(row);
        return lines ? lines->findChild<QLabel*>(label)->text() : QString();
    }
    bool RowConnected(size_t row) const { return Lines(row) && Lines(row)->GetState() == ConnectionStateLines::Connected; }
    // Also true for a dialog that has not been shown yet. Waits for the auto-close therefore add
    // RowConnected, unless the test has checked before that the dialog was visible.
    bool Hidden() const { return !dialog->isVisible(); }
    // Uses isHidden rather than isVisible: it reports whether the button itself was hidden, even
    // when its tab is not the current one or the whole dialog is closed.
    bool ButtonShown(const char* name) const { return !Child<QPushButton>(name)->isHidden(); }
    // The automatic attempt finds nothing; the user picks the one discovered head and connects.
    void ConnectByClick()
    {
        veduru->RequestConnectionDialog();
        ASSERT_TRUE(WaitFor([&] { return !dialog->HasAutoConnector(); }));
        ConnectionManagementView* view = dialog->GetManagementView();
        ASSERT_TRUE(WaitFor([&] { return view->Model()->rowCount() == 1; }));
        auto* table = view->findChild<QTableView*>("pSonarListView");
        // Item views take their mouse events on the viewport, and visualRect answers in viewport
        // coordinates. The index comes from the table's own model, as visualRect requires.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 3)).center());
        QTest::mouseClick(view->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    }
    // Connects without discovery. The firmware check goes by the version set here and not by the
    // running process, so Request("4.0.0") raises the firmware question against the same kestro
    // that Request() connects to without one.
    std::shared_ptr<ConnectionRequest> Request(const QString& dsp = kDsp)
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(Head(QStringLiteral("127.0.0.1"), QStringLiteral("1234"), 0));
        request->GetPrimary()->SetValue(SonarInfo::FwDsp, dsp);
        return request;
    }

    // Declared before the dialog, so that even without Drop the dialog is destroyed first.
    std::shared_ptr<Veduru> veduru;
    std::unique_ptr<ConnectionDialog> dialog;
};

}  // namespace

// Pins down the state the other tests start from: object names, tab order, enabled tabs and hidden
// buttons.
TEST(ConnectionDialogForm, AsBuiltWithoutProteges)
{
    auto veduru = std::make_shared<Veduru>();
    ConnectionDialog dialog;
    dialog.SetVeduru(veduru);
    auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) names << tabs->widget(i)->objectName() + "=" + tabs->tabText(i);
    // The order matters beyond the look, since tests address tabs by index: 0 is the sonar list, 1
    // the connection state and 3 the log.
    EXPECT_EQ(names.join(","), QStringLiteral("tabConnectionDialog=Connection Dialog,tabConnectionState=Connection "
                                              "State,tabPlaybackBrowser=Playback,tabKestroLog=Log,tabInfoLog=Info,"
                                              "tabVersion=Version"));
    // Recordings open without a head: the playback tab stays enabled.
    for (int i = 1; i < tabs->count(); ++i) EXPECT_EQ(tabs->isTabEnabled(i), i == 2) << i;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sonar Connection"));
    // Customised (no help button), with a title bar to move it by under a window manager.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("performUpdateButton")->isHidden());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("connectAnywayButton")->isHidden());
    // The automatic attempt is pending from construction on; tests wait for HasAutoConnector to
    // turn false before they touch the list.
    EXPECT_TRUE(dialog.HasAutoConnector());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ConnectionDialogForm, WithoutFacadeTheLogRequestIsLogged)
{
    LogCapture log("ConnectionDialog");
    ConnectionDialog dialog;
    QTest::mouseClick(dialog.findChild<QPushButton*>("retrieveLogsButton_1"), Qt::LeftButton);
    // The log text is the function name followed directly by the message "No Veduru", with no
    // separator between them.
    EXPECT_TRUE(log.Has("zelk_gui_facade::ConnectionDialog::_OnRetrieveLogsNo Veduru"));
}

TEST(ConnectionDialogForm, SystemLogButtonRunsTheLogModally)
{
    ConnectionDialog dialog;
    // Disabling a tab disables its page and the buttons on it, and click() does nothing on a
    // disabled button.
    dialog.findChild<QTabWidget*>("tabWidget")->setTabEnabled(3, true);
    QString seen;
    // click() below does not return while the log is open, so the check is queued beforehand and
    // runs inside the log's own event loop. It must also close the log, or the test would hang
    // there.
    QTimer::singleShot(0, [&] {
        // If something else is modal, or nothing is, seen stays empty and the comparison below
        // fails.
        if (auto* log = dynamic_cast<SystemLog*>(QApplication::activeModalWidget())) {
            seen = log->windowTitle() + (log->parentWidget() == &dialog ? " child" : " orphan");
            log->reject();
        }
    });
    dialog.findChild<QPushButton*>("systemLogButton")->click();
    EXPECT_EQ(seen, QStringLiteral("System Log child"));
    EXPECT_TRUE(dialog.findChildren<QDialog*>().isEmpty());  // destroyed once closed
}

TEST(ConnectionDialogForm, DraggingMovesTheWindow)
{
    ConnectionDialog dialog;
    dialog.move(100, 100);
    const QPoint start = dialog.pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(200, 200), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &press);
    // The positions are global and follow a press at (200, 200). The first move is worth (10, 5),
    // the second (20, 10) more, which makes (30, 15) in total. Adding each distance from the press
    // point would give (40, 20), so two moves tell the two ways apart.
    for (const QPoint& to : {QPoint(210, 205), QPoint(230, 215)}) {
        // A move names no button as its cause; the held left button stands in the list of pressed
        // ones. The local position stays at (5, 5), so the result can only come from the global
        // one.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&dialog, &move);
    }
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 15));
}

TEST(ConnectionDialogForm, PerformUpdateWithNothingToUpdateKeepsTheMode)
{
    auto veduru = std::make_shared<Veduru>();
    ConnectionDialog dialog;
    dialog.SetVeduru(veduru);
    // Opens the tab first, so that the click is not lost on a disabled page.
    dialog.findChild<QTabWidget*>("tabWidget")->setTabEnabled(1, true);
    dialog.findChild<QPushButton*>("performUpdateButton")->click();
    // The click switches the mode even though there is no head to update, and the updater stays
    // idle.
    EXPECT_EQ(dialog.GetMode(), ConnectionDialog::ModeUpdate);
    EXPECT_FALSE(dialog.GetFirmwareUpdater()->IsActive());
}

// Spells out the steps of ConnectByClick in order to check the dialog between them, then repeats
// the connection with a fresh facade and dialog while the same head keeps running.
TEST_F(DialogTest, ClickConnectAutoClosesThenRememberedHeadsConnectAlone)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Peer virlo;
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", VirloReply(QStringLiteral("1234")), "-R", "0"}));
    BoxWatcher boxes(QMessageBox::Yes);
    LogCapture log("ConnectionDialog");

    Make();
    veduru->RequestConnectionDialog();  // the main window's request at start-up
    // No head is remembered, so the attempt ends without a connection and leaves the user with the
    // sonar list.
    ASSERT_TRUE(WaitFor([&] { return !dialog->HasAutoConnector(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabConnectionDialog"));
    ConnectionManagementView* view = dialog->GetManagementView();
    EXPECT_TRUE(view->IsDetecting());

    ASSERT_TRUE(WaitFor([&] { return view->Model()->rowCount() == 1; }));
    auto* table = view->findChild<QTableView*>("pSonarListView");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 3)).center());
    QTest::mouseClick(view->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->IsAutoClose());
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabConnectionState"));
    EXPECT_FALSE(view->IsDetecting());

    // Hidden is enough here because the dialog was seen visible above. On a timeout the state text
    // tells how far the connection got.
    ASSERT_TRUE(WaitFor([&] { return Hidden(); }, 30000)) << LineText(0, "labelConnectionState").toStdString();
    EXPECT_TRUE(log.Has("Auto-close upon connection."));
    ASSERT_EQ(dialog->GetRows().size(), 1u);
    EXPECT_EQ(LineText(0, "labelConnectionState"), QStringLiteral("Connected to the Sonar"))
        << dialog->GetRows()[0]->sonarLog->findChild<QPlainTextEdit*>("log")->toPlainText().toStdString();
    EXPECT_EQ(Lines(0)->findChild<LinkStateWidget*>("controlState")->findChild<QWidget*>("widget")->styleSheet(),
              QStringLiteral("QWidget { background-color: rgba(0, 255, 127, 100%) }"));
    EXPECT_TRUE(Tabs()->isTabEnabled(1));
    EXPECT_FALSE(view->IsDetecting());  // closing stopped discovery
    Drop();

    // The facade remembered the head: a new dialog connects it without a click.
    ASSERT_EQ(ReadLastUsedSonars().size(), 1u);
    Make();
    veduru->RequestConnectionDialog();
    ASSERT_TRUE(WaitFor([&] { return !dialog->HasAutoConnector(); }));
    ASSERT_EQ(veduru->GetProteges().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    // The capture spans both dialogs: one message from the connection by click and one from the
    // remembered head.
    EXPECT_EQ(log.Count("Auto-close upon connection."), 2u);
}

TEST_F(DialogTest, ErrorsInTheHeadLogAreShown)
{
    Kestro kestro;
    // Without the register files kestro writes errors into its log, which the dialog fetches after
    // connecting.
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234"), false));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return LineText(0, "kestroLogLabel") == "Error(s) in Sonar Log"; }, 60000));
    // Errors in the log are reported beside the connection and do not end it.
    EXPECT_TRUE(RowConnected(0));
    EXPECT_TRUE(LineText(0, "labelConnectionState").contains("The Sonar Log contains errors."));
    EXPECT_TRUE(dialog->GetRows()[0]->sonarLog->findChild<QPlainTextEdit*>("log")->toPlainText().contains(
        "Unable to open SYSCR file"));
}

TEST_F(DialogTest, MismatchingFirmwareAsksThenConnectsAnyway)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Peer virlo;  // a head reporting firmware older than the factory expectation
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", VirloReply("1234", "4.0.0", "6000-old"), "-R", "0"}));
    BoxWatcher boxes(QMessageBox::Yes);
    Make();
    ConnectByClick();
    ASSERT_TRUE(WaitFor([&] { return ButtonShown("connectAnywayButton"); }, 30000));
    EXPECT_TRUE(ButtonShown("performUpdateButton"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(LineText(0, "fwVersionLabel"), QStringLiteral("Firmware Incompatible"));
    // Only the beginning is compared, since the FPGA version 6000-old does not match either and
    // further text may follow.
    EXPECT_TRUE(LineText(0, "labelConnectionState")
                    .startsWith("Invalid DSP firmware version detected:\n* Expecting firmware version 5.5.93.\n* "
                                "Current firmware version is 4.0.0\n"))
        << LineText(0, "labelConnectionState").toStdString();
    EXPECT_TRUE(dialog->GetRows()[0]->needsUpdate);
    // Every change of the facade passes the statuses again: the open question comes back up.
    dialog->hide();
    // Selecting the head that is already there changes nothing about the connection; it only makes
    // the facade pass its statuses on.
    veduru->Select(veduru->GetProteges()[0].id);
    EXPECT_TRUE(dialog->isVisible());
    // The repeated statuses update the existing row and do not add a second one.
    EXPECT_EQ(dialog->GetRows().size(), 1u);

    QTest::mouseClick(Child<QPushButton>("connectAnywayButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->GetMode(), ConnectionDialog::ModeConnectAnyway);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(dialog->GetRows()[0]->firmwareAction, ConnectionDialog::ConnectedAnyway);
    // Fetches the list anew on each poll and checks for an empty list and a null sonar, as the
    // connection may be between two states at that moment.
    ASSERT_TRUE(WaitFor([&] {
        const auto proteges = veduru->GetProteges();
        return !proteges.empty() && proteges[0].sonars[0].second && proteges[0].sonars[0].second->finishAnyway;
    }, 30000));
    EXPECT_TRUE(RowConnected(0));
    EXPECT_FALSE(ButtonShown("connectAnywayButton"));
    // Connecting anyway carries on with the same connection and opens no second one.
    EXPECT_EQ(veduru->GetProteges().size(), 1u);
}

namespace {

// A forward-looking head of serial 4321: its firmware expectation and an active connection.
const QString kFwdPart = QStringLiteral("62801-1-b");

// Adds to what SetUp wrote and clears nothing. It has to run before Make, so that the facade finds
// the settings of this head.
void PrepareForwardLooking()
{
    SonarInfo probe;
    probe.SetValue(SonarInfo::PartNumber, kFwdPart);
    SettingsPtr factory = OpenSonarKindFactorySettings(probe.GetModelKind(), false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    SettingsPtr store = OpenSonarSettings(kFwdPart + "_4321", true);
    store->setValue("Config/trigger_mode", 0);
    store->setValue("Gui/use_passive_connection", false);
    store->sync();
}

std::shared_ptr<ConnectionRequest> ForwardLookingRequest(const QString& dsp)
{
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(Head(QStringLiteral("127.0.0.1"), QStringLiteral("4321"), 0));
    // Head fills in kPart; the forward-looking part must replace it and match the one kestro is
    // started with.
    request->GetPrimary()->SetValue(SonarInfo::PartNumber, kFwdPart);
    request->GetPrimary()->SetValue(SonarInfo::FwDsp, dsp);
    return request;
}

}  // namespace

TEST_F(DialogTest, ForwardLookingHeadConnectsAnyway)
{
    PrepareForwardLooking();
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("4321"), true, kFwdPart));
    Make();
    dialog->_ConnectSonars(ForwardLookingRequest(QStringLiteral("4.0.0")));
    ASSERT_TRUE(WaitFor([&] { return ButtonShown("connectAnywayButton"); }, 30000));
    ASSERT_EQ(veduru->GetProteges().size(), 1u);
    // Makes sure the part number really led to a forward-looking head; otherwise this would only
    // repeat the previous case.
    ASSERT_EQ(veduru->GetProteges()[0].mode, FWD);
    QTest::mouseClick(Child<QPushButton>("connectAnywayButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->GetRows()[0]->firmwareAction, ConnectionDialog::ConnectedAnyway);
    ASSERT_TRUE(WaitFor([&] {
        const auto proteges = veduru->GetProteges();
        return !proteges.empty() && proteges[0].sonars[0].second && proteges[0].sonars[0].second->finishAnyway;
    }, 30000));
}

TEST_F(DialogTest, CloseWhileAskingDisconnects)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request(QStringLiteral("4.0.0")));
    ASSERT_TRUE(WaitFor([&] { return ButtonShown("connectAnywayButton"); }, 30000));
    ASSERT_EQ(veduru->GetProteges().size(), 1u);
    QTest::mouseClick(Child<QPushButton>("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(Hidden());
    // Checked without waiting: closing with the question open drops the connection within the
    // click.
    EXPECT_TRUE(veduru->GetProteges().empty());
    EXPECT_TRUE(dialog->GetRows().empty());
    // The mode is back at asking, so the next mismatching head raises the question again.
    EXPECT_EQ(dialog->GetMode(), ConnectionDialog::ModeAsk);
}

// Once the mismatching head is disconnected the question is gone: Close on a later, sound
// connection only closes the dialog and leaves the head connected.
TEST_F(DialogTest, AnsweredFirmwareQuestionLeavesLaterConnectionsOnClose)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request(QStringLiteral("4.0.0")));
    ASSERT_TRUE(WaitFor([&] { return ButtonShown("connectAnywayButton"); }, 30000));
    QTest::mouseClick(Child<QPushButton>("closeButton"), Qt::LeftButton);
    ASSERT_TRUE(veduru->GetProteges().empty());
    EXPECT_FALSE(ButtonShown("connectAnywayButton"));
    EXPECT_FALSE(ButtonShown("performUpdateButton"));

    // Same dialog and same head, this time with the expected version, so nothing is left to ask
    // and the auto-close applies.
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    // Reopened as the user does (Ctrl+O): a connection already up no longer closes it.
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());
    QTest::mouseClick(Child<QPushButton>("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(veduru->GetProteges().size(), 1u);
    EXPECT_TRUE(RowConnected(0));
}

TEST_F(DialogTest, TabClicksRunDiscoveryOnlyOnTheSonarList)
{
    Make();
    veduru->RequestConnectionDialog();
    ASSERT_TRUE(WaitFor([&] { return !dialog->HasAutoConnector(); }));
    ConnectionManagementView* view = dialog->GetManagementView();
    ASSERT_TRUE(view->IsDetecting());
    QTabBar* bar = Tabs()->tabBar();
    // Without a head the log tab is disabled and would ignore the click.
    Tabs()->setTabEnabled(3, true);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    EXPECT_FALSE(view->IsDetecting());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_TRUE(view->IsDetecting());
    dialog->reject();
    EXPECT_FALSE(view->IsDetecting());
}

TEST_F(DialogTest, LostControlLineReconnects)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));

    // The request is not repeated after this; everything that follows has to come from the
    // facade's own attempts to reconnect.
    kestro.Stop();
    ASSERT_TRUE(WaitFor([&] { return LineText(0, "controlLineLabel") == "Reconnecting to the Control Line"; }, 30000));
    EXPECT_TRUE(dialog->isVisible());  // shown again on the lost line
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabConnectionState"));
    // The reason after the tab depends on how the connection broke, so only the fixed beginning is
    // compared.
    EXPECT_TRUE(LineText(0, "labelConnectionState").startsWith("Lost connection to the Control Line:\n\t"));

    // Same address and serial as before, so the waiting connection finds its head again.
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    ASSERT_TRUE(WaitFor([&] { return RowConnected(0); }, 60000)) << LineText(0, "labelConnectionState").toStdString();
    EXPECT_EQ(LineText(0, "controlLineLabel"), QStringLiteral("Connected to the Control Line"));
}

TEST_F(DialogTest, PairClosesOnlyWhenBothLinesAreUp)
{
    Kestro first;
    Kestro second;
    // Only the first head runs for now, which holds the pair half connected.
    ASSERT_TRUE(first.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(Head(QStringLiteral("127.0.0.1"), QStringLiteral("1234"), 0));
    request->SetSecondary(Head(QStringLiteral("127.0.0.2"), QStringLiteral("5678"), 1));
    dialog->_ConnectSonars(request);
    // Accepts either row, so the test does not depend on the order in which the heads are listed.
    ASSERT_TRUE(WaitFor([&] { return RowConnected(0) || RowConnected(1); }, 30000));
    // Let the statuses of the connected head pass a few times: the dialog stays up.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());

    ASSERT_TRUE(second.Start(QStringLiteral("127.0.0.2"), QStringLiteral("5678")));
    ASSERT_TRUE(WaitFor([&] { return Hidden(); }, 60000));
    ASSERT_EQ(dialog->GetRows().size(), 2u);
    EXPECT_TRUE(RowConnected(0));
    EXPECT_TRUE(RowConnected(1));
}

TEST_F(DialogTest, PerformUpdateTakesTheHeadsOneByOne)
{
    Kestro first;
    Kestro second;
    ASSERT_TRUE(first.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    ASSERT_TRUE(second.Start(QStringLiteral("127.0.0.2"), QStringLiteral("5678")));
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(Head(QStringLiteral("127.0.0.1"), QStringLiteral("1234"), 0));
    request->SetSecondary(Head(QStringLiteral("127.0.0.2"), QStringLiteral("5678"), 1));
    // Both heads get a version below the expected 5.5.93, so both need the update.
    for (const auto& head : request->GetAllSonars()) head->SetValue(SonarInfo::FwDsp, QStringLiteral("4.0.0"));
    dialog->_ConnectSonars(request);
    // The connections are up while the question is still open, which gives the update something to
    // close.
    ASSERT_TRUE(WaitFor([&] { return RowConnected(0) && RowConnected(1) && ButtonShown("performUpdateButton"); },
                        30000));

    // No firmware package is installed: each head's update ends with the updater's box, and the
    // end of the first starts the second.
    BoxWatcher boxes;
    QTest::mouseClick(Child<QPushButton>("performUpdateButton"), Qt::LeftButton);
    EXPECT_TRUE(veduru->GetProteges().empty());  // updating closes the connections first
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabConnectionDialog"));
    // The second box alone is not the end; the updater must have become idle too.
    ASSERT_TRUE(WaitFor([&] { return boxes.seen.size() == 2 && !dialog->GetFirmwareUpdater()->IsActive(); }, 15000))
        << boxes.seen.size();
    for (const auto& box : boxes.seen)
        EXPECT_EQ(box.text, QStringLiteral("Firmware update failed!\n\nNo valid firmware updater found."));
}

TEST_F(DialogTest, RetrieveLogsShowsProgressThenTheHeadLog)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    // Reopened as the user does (Ctrl+O): a connection already up no longer closes it.
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());

    QTest::mouseClick(Child<QPushButton>("retrieveLogsButton_1"), Qt::LeftButton);
    auto* sonarLog = dialog->GetRows()[0]->sonarLog->findChild<QPlainTextEdit*>("log");
    EXPECT_EQ(sonarLog->toPlainText(), QStringLiteral("Retrieving Log..."));
    EXPECT_EQ(LineText(0, "kestroLogLabel"), QStringLiteral("Retrieving Sonar Log"));
    // The placeholder gives way to the fetched log or to whatever the dialog puts in its place, so
    // the lines below check that there is text and that the label has moved on.
    ASSERT_TRUE(WaitFor([&] { return sonarLog->toPlainText() != QStringLiteral("Retrieving Log..."); }, 60000));
    EXPECT_FALSE(sonarLog->toPlainText().isEmpty());
    EXPECT_NE(LineText(0, "kestroLogLabel"), QStringLiteral("Retrieving Sonar Log"));
    // Asked for by the user: the log is to be read, the dialog stays.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogTest, RetrieveLogsReachesAForwardLookingHead)
{
    PrepareForwardLooking();
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("4321"), true, kFwdPart));
    Make();
    // With the expected version there is no firmware question, so the dialog closes by itself as
    // it does for the other kind of head.
    dialog->_ConnectSonars(ForwardLookingRequest(kDsp));
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    ASSERT_EQ(veduru->GetProteges()[0].mode, FWD);
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());

    QTest::mouseClick(Child<QPushButton>("retrieveLogsButton_1"), Qt::LeftButton);
    auto* sonarLog = dialog->GetRows()[0]->sonarLog->findChild<QPlainTextEdit*>("log");
    EXPECT_EQ(sonarLog->toPlainText(), QStringLiteral("Retrieving Log..."));
    ASSERT_TRUE(WaitFor([&] { return sonarLog->toPlainText() != QStringLiteral("Retrieving Log..."); }, 60000));
    EXPECT_FALSE(sonarLog->toPlainText().isEmpty());
    EXPECT_NE(LineText(0, "kestroLogLabel"), QStringLiteral("Retrieving Sonar Log"));
}

TEST_F(DialogTest, EscapeAsksBeforeDisconnecting)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    // Reopened as the user does (Ctrl+O): a connection already up no longer closes it.
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());

    BoxWatcher boxes(QMessageBox::Abort);
    // The window's Escape shortcut, as the key would trigger it.
    auto* escape = dialog->findChild<QShortcut*>();
    ASSERT_NE(escape, nullptr);
    // The test emits the signal directly and so bypasses the keyboard; checking key and context
    // makes sure that a real Escape would lead here.
    EXPECT_EQ(escape->key(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(escape->context(), Qt::WindowShortcut);
    // Only looked: Escape closes as Close does, without the question; the head stays.
    emit escape->activated();
    // Gives a queued question the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(veduru->GetProteges().size(), 1u);
    EXPECT_TRUE(RowConnected(0));

    // A tab changed by the user since the dialog opened: Escape asks first.
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());
    QTabBar* bar = Tabs()->tabBar();
    // Picks a tab that is not the current one, as a click on the current tab would change nothing.
    const int other = Tabs()->currentIndex() == 0 ? 1 : 0;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(other).center());
    emit escape->activated();
    ASSERT_TRUE(WaitFor([&] { return boxes.seen.size() == 1; }));
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Disconnect from sonar?"));
    QCoreApplication::processEvents();
    EXPECT_EQ(veduru->GetProteges().size(), 1u);  // Abort keeps everything
    EXPECT_TRUE(dialog->isVisible());

    // The same watcher goes on with a new answer, so boxes.seen keeps counting from the first
    // question.
    boxes.Answer(QMessageBox::Ok);
    emit escape->activated();
    ASSERT_TRUE(WaitFor([&] { return veduru->GetProteges().empty(); }));
    EXPECT_EQ(CurrentTab(), QStringLiteral("tabConnectionDialog"));
    EXPECT_TRUE(dialog->GetRows().empty());
    EXPECT_FALSE(Tabs()->isTabEnabled(1));
}

// The Disconnect button asks its question whatever the user did before: Abort keeps the head,
// Ok disconnects it.
TEST_F(DialogTest, DisconnectAsksFirst)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    veduru->ShowConnectionDialog();
    ASSERT_TRUE(dialog->isVisible());
    auto* disconnect = Child<QPushButton>("disconnectButton");
    ASSERT_TRUE(disconnect->isEnabled());
    BoxWatcher boxes(QMessageBox::Abort);
    QTest::mouseClick(disconnect, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return boxes.seen.size() == 1; }));
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Disconnect from sonar?"));
    QCoreApplication::processEvents();
    EXPECT_EQ(veduru->GetProteges().size(), 1u);
    boxes.Answer(QMessageBox::Ok);
    QTest::mouseClick(disconnect, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return veduru->GetProteges().empty(); }));
    // The second click asked again: an earlier Abort is not remembered.
    EXPECT_EQ(boxes.seen.size(), 2u);
}

// Updating firmware closes every head: with a recording running, the update asks the Disconnect
// question first, and Abort keeps the connection and the recording.
TEST_F(DialogTest, FirmwareUpdatesAskWhileRecordingAndAbortKeepsIt)
{
    Kestro kestro;
    ASSERT_TRUE(kestro.Start(QStringLiteral("127.0.0.1"), QStringLiteral("1234")));
    Make();
    dialog->_ConnectSonars(Request());
    ASSERT_TRUE(WaitFor([&] { return Hidden() && RowConnected(0); }, 30000));
    veduru->ShowConnectionDialog();
    ASSERT_EQ(veduru->GetProteges().size(), 1u);
    const auto bathy = veduru->GetBathyVeduru(veduru->GetProteges()[0].id);
    ASSERT_TRUE(bathy);
    bathy->SetPlaying(true);
    QTemporaryDir area;
    ASSERT_TRUE(bathy->SetRecording(true, RecordingInfo(std::filesystem::path(area.filePath("2026-12-17-06_20_00").toStdString()))));
    // SetRecording only accepts the request; the state follows later, and the question depends on
    // a recording that is really running.
    ASSERT_TRUE(WaitFor([&] { return bathy->GetBathyState().recording; }, 20000));

    BoxWatcher boxes(QMessageBox::Abort);
    // The firmware matches, so this button is not on offer to the user; click() triggers it
    // without it being shown.
    Child<QPushButton>("performUpdateButton")->click();
    ASSERT_TRUE(WaitFor([&] { return boxes.seen.size() == 1; }));
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Disconnect from sonar?"));
    EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("please stop the recording of sonar data")))
        << boxes.seen[0].text.toStdString();
    // The forced upgrade of the Version tab asks the same.
    emit dialog->GetRows()[0]->versionWidget->UpdateFirmware(dialog->GetRows()[0]->id);
    ASSERT_TRUE(WaitFor([&] { return boxes.seen.size() == 2; }));
    EXPECT_EQ(boxes.seen[1].title, QStringLiteral("Disconnect from sonar?"));
    QCoreApplication::processEvents();
    EXPECT_EQ(veduru->GetProteges().size(), 1u);
    EXPECT_TRUE(bathy->GetBathyState().recording);
    EXPECT_FALSE(dialog->GetFirmwareUpdater()->IsActive());
    // Ends the recording before the temporary directory it writes to is removed at the end of the
    // test.
    bathy->SetRecording(false, RecordingInfo());
}
