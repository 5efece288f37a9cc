// The management view offscreen: a virlo row, the selection rules and buttons, the checks before
// a connection request, factory defaults, heads added by address, the details box, the restart
// over telnet against busybox's telnetd, and the local simulator.
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "CustomControls/StyleSheets.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "Engine/SonarInfoManager.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include "Support.h"
#include "facade/live/HeadQuery.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void RemoveSonarSettingsFiles()
{
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
}

// An empty part number or serial leaves its key out altogether, which is how the tests stand in
// for a head known only by its address. An offline head also gets lastSeen 0.
std::shared_ptr<SonarInfo> Head(const QString& ip, const QString& part, const QString& serial, bool online = true)
{
    auto head = std::make_shared<SonarInfo>(ip);
    if (!part.isEmpty()) head->values["partno"] = part;
    if (!serial.isEmpty()) head->values["serial"] = serial;
    head->online = online;
    head->lastSeen = online ? 1 : 0;
    return head;
}

class ManagementView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the view is built, so the view cannot pick up heads stored by an earlier
        // test.
        RemoveSonarSettingsFiles();
        view = std::make_unique<ConnectionManagementView>();
        view->resize(700, 400);
        view->show();
        table = view->findChild<QTableView*>("pSonarListView");
        connectButton = view->findChild<QPushButton*>("connectButton");
        removeSonarButton = view->findChild<QPushButton*>("removeSonarButton");
    }
    void TearDown() override
    {
        // The view is destroyed before the files are removed, so anything it might store while
        // closing goes too.
        view.reset();
        RemoveSonarSettingsFiles();
    }
    // Sends a real mouse click to the middle of the row's cell in column 3, the address, so the
    // table's own selection handling runs. The row has to be laid out and visible, which is why
    // SetUp sizes and shows the view.
    void ClickRow(int row)
    {
        const QRect rect = table->visualRect(table->model()->index(row, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // selectedRows() counts a row only when all its columns are selected.
    int SelectedRows() const { return table->selectionModel()->selectedRows().size(); }

    std::unique_ptr<ConnectionManagementView> view;
    QTableView* table = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* removeSonarButton = nullptr;
};

// Shown at the connection dialog's width with the buttons' style sheet: every button text fits,
// the simulator's in both its texts.
TEST_F(ManagementView, ButtonTextsAreNotCut)
{
    view->setStyleSheet(view->styleSheet() + StyleSheets::PushButtonStyle());
    view->resize(480, 700);
    view->show();
    QApplication::processEvents();
    for (const char* name : {"sonarSimulator", "disconnectButton", "connectButton", "removeButton"}) {
        auto* button = view->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QStringList texts{button->text()};
        // The second text is measured against the same width without starting the simulator.
        if (QByteArray(name) == "sonarSimulator")
            texts << "Stop Simulator";
        // Seven pixels on each side are not available to the text: a button 100 pixels wide has
        // room for 86.
        for (const QString& text : texts)
            EXPECT_GE(button->width() - 2 * 7, button->fontMetrics().horizontalAdvance(text)) << name;
    }
}

TEST_F(ManagementView, FormAsBuilt)
{
    EXPECT_EQ(view->findChild<QPushButton*>("sonarSimulator")->text(), QStringLiteral("Start Simulator"));
    EXPECT_FALSE(connectButton->isEnabled());
    EXPECT_FALSE(removeSonarButton->isEnabled());
    EXPECT_FALSE(view->findChild<QPushButton*>("disconnectButton")->isEnabled());
    // Disconnect does not follow the table selection here; it is switched from outside through
    // this call.
    view->SetDisconnectEnabled(true);
    EXPECT_TRUE(view->findChild<QPushButton*>("disconnectButton")->isEnabled());
    EXPECT_EQ(table->model()->columnCount(), 7);
}

TEST_F(ManagementView, VirloShowsUpAndDiscoveryRestartsCleanly)
{
    REQUIRE_NAMESPACE();
    Peer virlo;
    // The XML is the reply virlo gives to discovery. Its serial must turn up in column 5 below and
    // the sender's address in column 3.
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", "<zelk><partno>62810-01-ABCDEF</partno><serial>V1</serial></zelk>", "-R", "0"}));
    view->StartSonarDetection();
    view->StartSonarDetection();  // a second start replaces the running detector
    // One head gives one row although detection was started twice.
    ASSERT_TRUE(WaitFor([&] { return view->Model()->rowCount() == 1; }));
    EXPECT_EQ(table->model()->index(0, 5).data().toString(), QStringLiteral("V1"));
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), QStringLiteral("127.0.0.1"));
    view->StopSonarDetection();
    EXPECT_FALSE(view->IsDetecting());
}

// A plain click toggles its row and leaves the others selected. Connect needs at least one
// selected row, while Remove is on for one row and off for two.
TEST_F(ManagementView, SelectionRulesAndButtons)
{
    for (int i = 0; i < 4; ++i)
        view->Model()->AddSonar(Head(QStringLiteral("10.0.0.%1").arg(i + 1), "62810-01-ABCDEF", QStringLiteral("S%1").arg(i)));
    ClickRow(0);
    EXPECT_TRUE(connectButton->isEnabled());
    EXPECT_TRUE(removeSonarButton->isEnabled());
    ClickRow(1);
    EXPECT_TRUE(connectButton->isEnabled());
    EXPECT_FALSE(removeSonarButton->isEnabled());
    ClickRow(2);
    // Four clicks leave three rows selected, 1 to 3, and row 0 has dropped out.
    ClickRow(3);
    EXPECT_EQ(SelectedRows(), 3);
    EXPECT_TRUE(connectButton->isEnabled());
    EXPECT_FALSE(table->selectionModel()->isRowSelected(0, QModelIndex()));
    // Clicking the three selected rows again takes them all out, which disables Connect.
    ClickRow(1);
    ClickRow(2);
    ClickRow(3);
    EXPECT_EQ(SelectedRows(), 0);
    EXPECT_FALSE(connectButton->isEnabled());
}

// Covers the three outcomes of a connection request: emitted at once, refused with a critical box
// whatever the answer, or emitted only if a warning is answered with Yes. Heads are listed in the
// box by id, so 41550-01-ABCDEF with serial Q appears as 41550-01-ABCDEF_Q, and a head without
// part number or serial appears as its address.
TEST_F(ManagementView, ConnectionRequestChecks)
{
    const struct {
        const char* name;
        std::vector<std::shared_ptr<SonarInfo>> heads;
        QMessageBox::StandardButton answer;
        bool emitted;
        QMessageBox::Icon box;  // NoIcon: no box
        const char* listed;     // text the box must show
    } cases[] = {
        {"own heads go without a box",
         {Head("10.0.0.1", "62810-01-ABCDEF", "A"), Head("10.0.0.2", "62810-01-ABCDEF", "B")}, QMessageBox::Ok, true,
         QMessageBox::NoIcon, ""},
        {"unsupported letter", {Head("10.0.0.1", "62810-01-ABCDEF", "A"), Head("10.0.0.2", "62810-01-ABCDEH", "B")},
         QMessageBox::Ok, false, QMessageBox::Critical, ""},
        {"hand-entered head, No", {Head("10.0.0.9", "", "", false)}, QMessageBox::No, false, QMessageBox::Warning,
         "   - 10.0.0.9"},
        {"hand-entered head, Yes", {Head("10.0.0.9", "", "", false)}, QMessageBox::Yes, true, QMessageBox::Warning,
         "   - 10.0.0.9"},
        {"foreign part number", {Head("10.0.0.3", "41550-01-ABCDEF", "Q")}, QMessageBox::Yes, true, QMessageBox::Warning,
         "   - 41550-01-ABCDEF_Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and selection are both reset, because ClickRow toggles and a leftover selection
        // would be switched off instead of on.
        view->Model()->Clear();
        table->clearSelection();
        for (const auto& h : c.heads) view->Model()->AddSonar(h);
        // The click order matters: the first head clicked is expected as the primary and the
        // second as the secondary.
        for (size_t i = 0; i < c.heads.size(); ++i) ClickRow(int(i));
        // Must be in place before the click, since the click returns only after the modal box has
        // been answered.
        BoxWatcher boxes(c.answer);
        QSignalSpy spy(view.get(), &ConnectionManagementView::RequestConnection);
        QTest::mouseClick(connectButton, Qt::LeftButton);
        EXPECT_EQ(spy.count(), c.emitted ? 1 : 0);
        if (c.box == QMessageBox::NoIcon) {
            EXPECT_TRUE(boxes.seen.empty());
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].icon, c.box);
            EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Incompatible sonar selected"));
            EXPECT_TRUE(boxes.seen[0].text.contains(QString::fromLatin1(c.listed))) << boxes.seen[0].text.toStdString();
        }
        // Only the first case both emits and has two heads, so the order of the pair is checked
        // there.
        if (spy.count() == 1 && c.heads.size() == 2) {
            const auto request = spy.at(0).at(0).value<std::shared_ptr<ConnectionRequest>>();
            EXPECT_EQ(request->GetPrimary(), c.heads[0]);
            EXPECT_EQ(request->GetSecondary(), c.heads[1]);
        }
        // Each case starts without files stored by the one before, as the first does after SetUp.
        RemoveSonarSettingsFiles();
    }
}

TEST_F(ManagementView, FactoryDefaults)
{
    // Stores the head on disk as well as listing it, so both the settings files and the row can be
    // seen to survive Abort and to go on Ok.
    view->Model()->RememberSonars({Head("10.0.0.1", "62810-01-ABCDEF", "A", false)});
    WriteSetting(QStringLiteral("General"), QStringLiteral("x"), 1);
    ASSERT_FALSE(ListSonarSettingsFiles().isEmpty());
    ASSERT_TRUE(QFile::exists(GetSettingsFileName(QStringLiteral("zelkgui"))));
    QSignalSpy spy(view.get(), &ConnectionManagementView::DisconnectSonars);
    {
        // Scoped so that this watcher is gone before the second one, with the other answer, takes
        // over.
        BoxWatcher boxes(QMessageBox::Abort);
        QTest::mouseClick(view->findChild<QPushButton*>("removeButton"), Qt::LeftButton);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Remove ini files?"));
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(view->Model()->rowCount(), 1);

    bool filesThereAtDisconnect = false;
    // Looks at the disk while the signal is being emitted. It proves the order: sonars are
    // disconnected first and the files deleted afterwards.
    QObject::connect(view.get(), &ConnectionManagementView::DisconnectSonars,
                     [&] { filesThereAtDisconnect = !ListSonarSettingsFiles().isEmpty(); });
    BoxWatcher boxes(QMessageBox::Ok);
    QTest::mouseClick(view->findChild<QPushButton*>("removeButton"), Qt::LeftButton);
    // The spy has counted since before the Abort round, so a total of 1 also confirms that Abort
    // emitted nothing.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(filesThereAtDisconnect);
    EXPECT_TRUE(ListSonarSettingsFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(GetSettingsFileName(QStringLiteral("zelkgui"))));
    EXPECT_EQ(view->Model()->rowCount(), 0);
    // Restoring the defaults ends with detection running, so the test has to stop it itself.
    EXPECT_TRUE(view->IsDetecting());
    view->StopSonarDetection();
}

TEST_F(ManagementView, DisconnectWarnsAboutRecording)
{
    view->SetRecordingActivitySource([] {
        ConnectionManagementView::RecordingActivity a;
        // Shown as whole minutes and seconds with the fraction dropped: 135.7 becomes 135, which
        // is 2 * 60 + 15, so "2 minutes, 15 seconds".
        a.delayedHeaveSecondsLeft = 135.7;
        a.posPacLogging = true;
        return a;
    });
    QSignalSpy spy(view.get(), &ConnectionManagementView::DisconnectSonars);
    BoxWatcher boxes(QMessageBox::Ok);
    // The slot is looked up by its name at run time, so a renamed slot still compiles and shows up
    // only as a missing box and signal.
    QMetaObject::invokeMethod(view.get(), "_DisconnectSonars");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text,
              QStringLiteral("All current connections will be closed.\n\nRecording of delayed heave will be stopped. If "
                             "RTK is not used,\nplease wait 2 minutes, 15 seconds.\n\nProceeding will cease current "
                             "POSPac logging and create a new file.\n\nDo you wish to continue?"));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ManagementView, ConnectWhileRecordingAsksFirst)
{
    const struct {
        const char* name;
        bool recording;
        QMessageBox::StandardButton answer;
        size_t boxes;
        bool emitted;
    } cases[] = {
        {"nothing running: no question", false, QMessageBox::Abort, 0, true},
        {"recording, Abort keeps it", true, QMessageBox::Abort, 1, false},
        {"recording, Ok reconnects", true, QMessageBox::Ok, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is replaced on every pass, so the view sees this case's recording state when
        // Connect is clicked.
        view->SetRecordingActivitySource([&c] {
            ConnectionManagementView::RecordingActivity a;
            a.recordingSonarData = c.recording;
            return a;
        });
        view->Model()->Clear();
        table->clearSelection();
        view->Model()->AddSonar(Head("10.0.0.1", "62810-01-ABCDEF", "A"));
        ClickRow(0);
        BoxWatcher boxes(c.answer);
        QSignalSpy spy(view.get(), &ConnectionManagementView::RequestConnection);
        QTest::mouseClick(connectButton, Qt::LeftButton);
        // An ASSERT, because the title check below indexes the first box.
        ASSERT_EQ(boxes.seen.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Disconnect from sonar?"));
        }
        EXPECT_EQ(spy.count(), c.emitted ? 1 : 0);
        RemoveSonarSettingsFiles();
    }
}

// Fills in the address dialog when it comes up (accepting it, or cancelling with an empty text).
void AnswerAddressDialog(const QString& text)
{
    // Allocated on the heap because this function returns before the dialog opens. The callers'
    // next call blocks inside the dialog, so the timer has to be armed first; it then fires from
    // the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        // Null as long as no modal widget is up, or another kind is, in which case the next tick
        // tries again.
        auto* dialog = qobject_cast<ConnectManuallyDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped before acting, since the click below can open a message box whose event loop
        // would let the timer fire again.
        timer->stop();
        // Deletion is deferred because this code runs inside the timer's own signal.
        timer->deleteLater();
        if (text.isEmpty()) {
            dialog->cancel();
            return;
        }
        dialog->SetIpAddress(text);
        QTest::mouseClick(dialog->findChild<QPushButton*>("addButton"), Qt::LeftButton);
    });
    timer->start();
}

TEST_F(ManagementView, AddByAddress)
{
    REQUIRE_NAMESPACE();
    BoxWatcher boxes;
    AnswerAddressDialog(QString());
    QMetaObject::invokeMethod(view.get(), "_AddSonarManually");
    EXPECT_EQ(view->Model()->rowCount(), 0);

    // 300 is above 255, the largest value an address part can have, so the entry is refused with a
    // box and no row is added.
    AnswerAddressDialog(QStringLiteral("300.1.1.1"));
    QMetaObject::invokeMethod(view.get(), "_AddSonarManually");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Cannot use the number entered"));
    EXPECT_EQ(view->Model()->rowCount(), 0);

    // Nobody answers: the typed address stays alone.
    AnswerAddressDialog(QStringLiteral("127.0.0.1"));
    QMetaObject::invokeMethod(view.get(), "_AddSonarManually");
    ASSERT_EQ(view->Model()->rowCount(), 1);
    // Without a part number and a serial, the address itself serves as the head's id.
    EXPECT_EQ(view->Model()->GetSonar(view->Model()->index(0, 0))->GetSonarId(), QStringLiteral("127.0.0.1"));

    // virlo answers the probe, which discovery sends and whose reply it takes (the probe port is
    // discovery's alone): its row joins the typed one.
    Peer virlo;
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", "<zelk><partno>62810-01-ABCDEF</partno><serial>M</serial></zelk>", "-R", "0"}));
    // The typed head from the step above is removed, so the two rows awaited below are one typed
    // and one discovered.
    view->Model()->Clear();
    view->StartSonarDetection();
    AnswerAddressDialog(QStringLiteral("127.0.0.1"));
    QMetaObject::invokeMethod(view.get(), "_AddSonarManually");
    ASSERT_TRUE(WaitFor([&] { return view->Model()->rowCount() == 2; }, 10000));
    view->StopSonarDetection();
    QStringList ids;
    for (int row = 0; row < 2; ++row) ids << view->Model()->GetSonar(view->Model()->index(row, 0))->GetSonarId();
    // The order of the two rows depends on when the reply arrives, so the ids are sorted before
    // comparing.
    ids.sort();
    EXPECT_EQ(ids, QStringList({"127.0.0.1", "62810-01-ABCDEF_M"}));
}

TEST_F(ManagementView, DetailsBoxAndClipboard)
{
    auto head = Head("10.0.0.1", "62810-01-ABCDEF", "D<b>1</b>");
    view->Model()->AddSonar(head);
    // No watcher exists yet to answer a box, so this call has to return without opening one.
    QMetaObject::invokeMethod(view.get(), "_ShowSelectedSonarDetails");  // no current row: nothing

    table->setCurrentIndex(view->Model()->index(0, 3));
    BoxWatcher boxes;
    // Chooses the button by its label, as the copy button is not a standard one.
    boxes.AnswerText(QStringLiteral("Copy To Clipboard"));
    QApplication::clipboard()->clear();
    QMetaObject::invokeMethod(view.get(), "_ShowSelectedSonarDetails");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Version 11.3.0"));
    // The tags in the serial are expected literally, both in the box and on the clipboard.
    const QString sonar = QStringLiteral("Sonar: \n  ip_address : 10.0.0.1\n  partno : 62810-01-ABCDEF\n  serial : D<b>1</b>\n  ");
    EXPECT_TRUE(boxes.seen[0].text.endsWith(QStringLiteral("\n\n") + sonar)) << boxes.seen[0].text.toStdString();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("  Version:  11.3.0\n  Revision: ")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\n") + sonar));
    // The two texts differ in spacing: the box has an empty line before the sonar part, the
    // clipboard only a line break.
    EXPECT_FALSE(copied.contains(QStringLiteral("\n\nSonar")));
}

// Restarts a head through a real telnet session on 127.0.0.1. StartTelnetd runs a test shell
// behind busybox's telnetd, Reboot calls the view's slot, and Input returns what the shell has
// logged so far.
class TelnetRestart : public ManagementView {
protected:
    void SetUp() override
    {
        ManagementView::SetUp();
        // Replaces the default waits with short ones. The view must exist by now, so the base
        // SetUp runs first.
        view->SetRebootTimings({600, 200, 10});
        logPath = dir.filePath("input.log");
        // This file holds the path of the input log and lies in the folder telnetd is started in.
        QFile pointer(dir.filePath("shell_log_path"));
        ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
        pointer.write(logPath.toUtf8());
        pointer.close();
        // Opening it is enough to create an empty file. It is passed as telnetd's issue file, so
        // telnetd prints no text of its own ahead of the shell.
        QFile issue(dir.filePath("issue"));
        ASSERT_TRUE(issue.open(QIODevice::WriteOnly));
    }
    bool StartTelnetd(const QString& shell = QStringLiteral("humble_shell.sh"))
    {
        // -F keeps telnetd in the foreground, so the process Peer started is the server itself,
        // and -l runs the test shell in place of a login. Port 23 is below 1024 and normally needs
        // privileges.
        return telnetd.Start("busybox", {"telnetd", "-F", "-b", "127.0.0.1", "-p", "23", "-f", dir.filePath("issue"), "-l",
                                         QStringLiteral(ZELK_TEST_DATA "/") + shell},
                             dir.path()) &&
               WaitFor([] {
                   // A started process is not yet a listening one, so connections are tried until
                   // one is accepted.
                   QTcpSocket probe;
                   probe.connectToHost("127.0.0.1", 23);
                   return probe.waitForConnected(200);
               });
    }
    // Returns an empty string while the log does not exist yet, so callers can poll it from the
    // start.
    QString Input() const
    {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool Reboot()
    {
        bool sent = false;
        // The connection must be direct, since a queued call cannot hand back a return value. The
        // EXPECT reports a slot that was not found; sent would then simply stay false.
        EXPECT_TRUE(QMetaObject::invokeMethod(view.get(), "_RebootSonar", Qt::DirectConnection, Q_RETURN_ARG(bool, sent),
                                              Q_ARG(QString, QStringLiteral("127.0.0.1"))));
        return sent;
    }
    QTemporaryDir dir;
    QString logPath;
    // Members are destroyed in reverse order, so the server object goes before the temporary
    // folder it runs in.
    Peer telnetd;
};

TEST_F(TelnetRestart, OkSendsRebootAbortSendsNothing)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartTelnetd());
    {
        BoxWatcher boxes(QMessageBox::Abort);
        EXPECT_FALSE(Reboot());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Are You Sure You Want To Reboot The Sonar ?"));
    }
    EXPECT_FALSE(Input().contains(QStringLiteral("reboot")));
    {
        BoxWatcher boxes(QMessageBox::Ok);
        EXPECT_TRUE(Reboot());
        ASSERT_EQ(boxes.seen.size(), 1u);
    }
    // The shell logs its input in its own process, so the line may appear a little after Reboot
    // has returned.
    EXPECT_TRUE(WaitFor([&] { return Input().contains(QStringLiteral("reboot")); }, 3000)) << Input().toStdString();
}

// A second banner while the question is open asks nothing more.
TEST_F(TelnetRestart, ASecondBannerWhileAskingOpensNoSecondBox)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartTelnetd(QStringLiteral("double_banner_shell.sh")));
    BoxWatcher boxes(QMessageBox::Ok);
    const QString marker = dir.filePath("second_banner_sent");
    int pollsAfter = 0;
    // The count starts only once the marker file exists, as && stops before the increment until
    // then. The box is answered on the 21st poll after the second banner, which leaves time for a
    // second box to open if one were going to.
    boxes.AnswerWhen([&] { return QFile::exists(marker) && ++pollsAfter > 20; });
    EXPECT_TRUE(Reboot());
    EXPECT_TRUE(QFile::exists(marker));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return Input().contains(QStringLiteral("reboot")); }, 3000)) << Input().toStdString();
}

TEST_F(TelnetRestart, NoServerIsNoRestart)
{
    REQUIRE_NAMESPACE();
    view->SetRebootTimings({});  // the real waits: false within 9 s
    BoxWatcher boxes;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Reboot());
    // The lower bound shows that the view really waited for the server, the upper one that it gave
    // up in time.
    EXPECT_GE(clock.elapsed(), 5000);
    EXPECT_LT(clock.elapsed(), 9500);
    // The question is asked only once the server has answered, so a failed connection opens no
    // box.
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(TelnetRestart, RestartedRowStaysListedOffline)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartTelnetd());
    auto head = Head("127.0.0.1", "62810-01-ABCDEF", "T");
    view->Model()->AddSonar(head);
    table->setCurrentIndex(view->Model()->index(0, 3));
    BoxWatcher boxes(QMessageBox::Ok);
    QMetaObject::invokeMethod(view.get(), "_RestartSelectedSonar");
    ASSERT_EQ(view->Model()->rowCount(), 1);
    // The row holds the same head object as before, now marked offline, and not a new entry.
    EXPECT_EQ(view->Model()->GetSonar(view->Model()->index(0, 0)), head);
    EXPECT_FALSE(head->online);
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return Input().contains(QStringLiteral("reboot")); }, 3000));
}

// The user picks another offline head during the reboot's wait: the restart removes and lists
// again its own head's row, and the other head keeps its row and its stored record.
TEST_F(TelnetRestart, RestartKeepsToItsOwnRowWhenTheSelectionMoves)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartTelnetd());
    auto restarted = Head("127.0.0.1", "62810-01-ABCDEF", "T", false);
    auto other = Head("127.0.0.9", "62810-01-ABCDEF", "U", false);
    // Only the other head is stored by the test itself, so its record can be looked for at the
    // end.
    SonarInfoManager::AddSonarToFile(other);
    view->Model()->AddSonar(restarted);
    view->Model()->AddSonar(other);
    ASSERT_EQ(view->Model()->rowCount(), 2);
    // Finds a head by object identity, because its row can change when the restart removes it and
    // lists it again. Gives -1 when it is not listed.
    auto rowOf = [&](const std::shared_ptr<SonarInfo>& head) {
        for (int row = 0; row < view->Model()->rowCount(); ++row)
            if (view->Model()->GetSonar(view->Model()->index(row, 0)) == head) return row;
        return -1;
    };
    table->setCurrentIndex(view->Model()->index(rowOf(restarted), 3));
    BoxWatcher boxes(QMessageBox::Ok);
    // Once the question is answered the telnet wait runs: the selection moves meanwhile.
    QTimer mover;
    mover.setInterval(5);
    // The restart call blocks this function, so the selection can move only from a timer served by
    // the event loops running inside that call.
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (!boxes.seen.empty()) {
            table->setCurrentIndex(view->Model()->index(rowOf(other), 3));
            mover.stop();
        }
    });
    mover.start();
    QMetaObject::invokeMethod(view.get(), "_RestartSelectedSonar");
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The timer stops itself only after moving the selection, and nothing runs events after the
    // restart call. An inactive timer therefore proves that the move happened during it.
    EXPECT_FALSE(mover.isActive()) << "the selection moved during the wait";
    EXPECT_EQ(view->Model()->rowCount(), 2);
    EXPECT_GE(rowOf(restarted), 0);
    EXPECT_GE(rowOf(other), 0);
    SonarInfo stored;
    // Had the restart removed the row selected at the end of the wait, this is the record that
    // would be lost.
    EXPECT_TRUE(SonarInfoManager::ReadSonarInfo(other->GetSonarId(), &stored)) << "the other head's record stays";
}

class Simulator : public ManagementView {
protected:
    void SetUp() override
    {
        ManagementView::SetUp();
        QDir(dir.path()).mkpath("Emulator");
        // The view then looks for the simulator's programs under this temporary folder. The
        // Emulator folder stays empty until InstallPrograms links them in.
        OverrideApplicationFolder(dir.path());
        button = view->findChild<QPushButton*>("sonarSimulator");
    }
    void TearDown() override
    {
        // The view goes first, while the application folder is still the temporary one.
        ManagementView::TearDown();
        OverrideApplicationFolder(QString());
    }
    void InstallPrograms()
    {
        ASSERT_TRUE(QFile::link(ZELK_VIRLO, dir.filePath("Emulator/virlo")));
        ASSERT_TRUE(QFile::link(ZELK_KESTRO, dir.filePath("Emulator/kestro")));
    }
    QTemporaryDir dir;
    QPushButton* button = nullptr;
};

TEST_F(Simulator, StartFindStopLeavesNoChild)
{
    REQUIRE_NAMESPACE();
    InstallPrograms();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(button->text(), QStringLiteral("Stop Simulator"));
    // One child for each linked program, virlo and kestro.
    EXPECT_EQ(ChildProcesses().size(), 2u);
    view->StartSonarDetection();
    ASSERT_TRUE(WaitFor([&] {
        return view->Model()->rowCount() == 1 && view->Model()->index(0, 5).data().toString() == "Bathy Simulator";
    }));
    // The 7 characters from position 14 are the part number: opening zelk and partno tags take 6 +
    // 8 = 14 characters.
    EXPECT_EQ(view->Model()->GetSonar(view->Model()->index(0, 0))->GetPartNumber(), ConnectionManagementView::SimulatorReply().mid(14, 7));
    // The head's first settings are stored as simhead_setup stores them: the factory's, with
    // the host clock's time, so that the first connection does not push another time source.
    const QString id = view->Model()->GetSonar(view->Model()->index(0, 0))->GetSonarId();
    EXPECT_TRUE(SonarSettingsHaveConfig(id)) << id.toStdString();
    EXPECT_EQ(OpenSonarSettings(id, false)->value("Advanced/timing_source").toInt(), 8);
    // Detection needs only virlo's reply, so kestro may not be listening yet when the row appears.
    EXPECT_TRUE(WaitFor([] {
        QTcpSocket control;
        control.connectToHost("127.0.0.1", 2209);
        return control.waitForConnected(200);
    })) << "kestro does not accept on 2209";
    // The simulator's clock follows the host ("Free run"), and its reset registers are there.
    HeadQuery head;
    ASSERT_TRUE(head.Open("127.0.0.1"));
    // The running simulator reports the same value, 8, that was stored for the head above.
    EXPECT_EQ(head.Ask("set_time_source"), QList<double>{8});
    const QString registers =
        dir.filePath("Emulator/device/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers/");
    for (const char* name : {"SYSCR", "SWRST"}) {
        QFile file(registers + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll(), QByteArray("0\n")) << name;
    }
    view->StopSonarDetection();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Start Simulator"));
    // Checked without waiting, so the click must not return before both children have ended.
    EXPECT_TRUE(ChildProcesses().empty());

    // A view destroyed while the simulator runs ends it. Settings stored meanwhile (the user's)
    // are kept by the next start.
    {
        // Sync and the closing scope put the changed value on disk before the simulator starts
        // again. 2 differs from the first-start value 8, so an overwrite would show.
        SettingsPtr stored = OpenSonarSettings(id, false);
        stored->setValue("Advanced/timing_source", 2);
        stored->sync();
    }
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(ChildProcesses().size(), 2u);
    EXPECT_EQ(OpenSonarSettings(id, false)->value("Advanced/timing_source").toInt(), 2);
    // table, button and the other widget pointers belong to the view and must not be used after
    // this. The reset in TearDown then finds an empty pointer and does nothing.
    view.reset();
    EXPECT_TRUE(ChildProcesses().empty());
}

// InstallPrograms is not called, so there is nothing to start. The failure has to show one
// critical box and leave the button offering Start again.
TEST_F(Simulator, StartFailureIsShown)
{
    BoxWatcher boxes;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(button->text(), QStringLiteral("Start Simulator"));
    EXPECT_FALSE(view->IsSimulatorRunning());
    EXPECT_TRUE(ChildProcesses().empty());
}

}  // namespace
