// The whole program as a person uses it, in a real window under Xvfb: discovery lists the head
// virlo answers for, Connect connects it, Q starts the pings and the frame shows the wedge, X and
// C record a session that zqm_tool reads, and a restart with -OpenRecording plays it back.
#include "facade/live/BathyFixture.h"
#include "machines/playback/PlaybackFixtures.h"
#include "remote/griddb/PgServer.h"

#include "BottomPanelControls/BottomPanel.h"
#include "BottomPanelControls/PlaybackControlsView.h"
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/NoticeArea.h"
#include "facade/api/UserNotice.h"
#include "app/MultiSonarView.h"
#include "app/playback/PlaybackManagementControls.h"
#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "views/ImageAndInfoView.h"
#include "views/NotificationWidget.h"
#include "views/ScalingGraphicsView.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "remote/PostgresWriter.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QGuiApplication>
#include <QListView>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

using namespace zelk_gui_facade;

namespace {

// The same part number stands again, spelled out, in the XML that virlo is started with below. It
// also picks the factory settings and begins the key of the head's own settings, so all of these
// have to change together.
const QString kPart = QStringLiteral("62810-1-b");

// Answers every message box with Yes or Ok and keeps their texts.
class BoxAnswerer : public QObject {
public:
    // Polling from a timer works where a direct call could not: a modal box runs its own event
    // loop and holds up the test code, but timers still fire inside that loop. The object must
    // therefore exist before anything that can raise a box.
    BoxAnswerer()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            // Yes is preferred and Ok is the fallback, so questions are agreed to and plain
            // messages dismissed. A box with neither button is left open.
            QAbstractButton* b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            if (b)
                b->click();
        });
        m_timer.start();
    }
    // Printed when connecting times out, since a box raised on the way often tells why.
    QStringList texts;

private:
    QTimer m_timer;
};

// The share of the frame's pixels that are neither the window background nor black, and how far
// across the frame they spread (a share of its width).
struct FrameLook {
    // Runs from 0 to 1, over the sampled pixels and not over all pixels of the frame.
    double lit = 0.0;
    double spread = 0.0;
};

// Grabs the widget and samples every second pixel in both directions, leaving out a border of 2
// pixels. A frame of 800 by 600 gives 398 x 298 = 118604 samples, so a lit share of 0.02 needs at
// least 2373 lit ones. The two figures complement each other: lit alone would accept a compact
// block, and spread alone would accept two stray dots far apart.
FrameLook Look(QWidget* frame)
{
    const QImage image = frame->grab().toImage();
    // With left starting at the width and right at -1, a frame with no lit sample keeps right
    // below left, which the spread calculation below uses to recognise that case.
    int lit = 0, total = 0, left = image.width(), right = -1;
    for (int y = 2; y < image.height() - 2; y += 2) {
        for (int x = 2; x < image.width() - 2; x += 2) {
            const QRgb c = image.pixel(x, y);
            ++total;
            const bool black = qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16;
            // Each channel may differ from 0x33 (51) by at most 5, so 46 to 56 in all three
            // channels counts as background. A grey of 60 is already lit.
            const bool background = std::abs(qRed(c) - 0x33) < 6 && std::abs(qGreen(c) - 0x33) < 6 &&
                                    std::abs(qBlue(c) - 0x33) < 6;
            if (!black && !background) {
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    FrameLook look;
    // An image 4 pixels wide or high, or smaller, yields no samples at all; the check on total
    // avoids dividing by zero there.
    look.lit = total ? double(lit) / total : 0.0;
    // Lit samples from x = 100 to x = 500 in a frame 800 wide give 0.5. A single lit column gives
    // 0.
    look.spread = right >= left ? double(right - left) / image.width() : 0.0;
    return look;
}

// Child processes of this program that the test did not start.
QStringList ChildrenExcept(const std::vector<qint64>& ours)
{
    // Walks /proc and keeps the processes whose parent is this one. The caller passes the ids of
    // the helpers it started itself, so whatever remains was started by the program under test.
    // Each entry is returned as id and name, ready for a failure message.
    QStringList found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& task : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = task.toLongLong(&number);
        // Names in /proc that are not numbers are not processes, and toLongLong reports them
        // through the flag.
        if (!number || std::find(ours.begin(), ours.end(), pid) != ours.end())
            continue;
        QFile stat("/proc/" + task + "/stat");
        // A process can end between the listing and this open; it then counts as gone.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        // Split at spaces, the stat line gives the id, the name in brackets, the state and the
        // parent's id, in that order. State Z is a process that has ended but has not been
        // collected yet, so it is not counted as left running.
        if (fields.size() > 3 && fields[3] == self.toLatin1() && fields[2] != "Z")
            found << task + " " + QString::fromLatin1(fields[1]);
    }
    return found;
}

class ProgramOnScreen : public ::testing::Test {
protected:
    // The order matters: the skips come first, so nothing is written or started on a machine that
    // cannot run the test, and the settings are stored before a test opens its window. A skip or a
    // failed ASSERT here keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        // A display alone is not enough. With another platform plugin, such as offscreen, Qt would
        // not draw into the X server.
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (xvfb-run)";
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        // A throwaway object, filled with just the part number so that it can give the model kind
        // whose factory settings are needed.
        SonarInfo probe;
        probe.SetValue(SonarInfo::PartNumber, kPart);
        SettingsPtr factory = OpenSonarKindFactorySettings(probe.GetModelKind(), false);
        // The expected versions agree with what virlo is told to report: fw_dsp is the same
        // 5.5.93, and 7141-master is the beginning of 7141-master-1187-3f2c9e1. Changing one side
        // means changing the other.
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        // The key is part number, underscore and serial. The serial must match the one in virlo's
        // XML for these settings to belong to the discovered head.
        SettingsPtr sonar = OpenSonarSettings(kPart + "_1234", true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
        ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
        virlo.setProcessChannelMode(QProcess::MergedChannels);
        // The program is taken from the directory of the test binary. The serial in this XML is
        // what the discovery test expects to read in the dialog's table.
        virlo.start(QDir(QCoreApplication::applicationDirPath()).filePath("virlo"),
                    {"-R", "0", "-r",
                     "<zelk><partno>62810-1-b</partno><serial>1234</serial><fw_dsp>5.5.93</fw_dsp>"
                     "<fw_fpga>7141-master-1187-3f2c9e1</fw_fpga></zelk>"});
        ASSERT_TRUE(virlo.waitForStarted());
    }
    void TearDown() override
    {
        // SetUp may have skipped or failed before virlo was started, so its state is checked
        // first. Waiting after the kill makes sure that the QProcess member is not destroyed while
        // its process still runs.
        if (virlo.state() != QProcess::NotRunning) {
            virlo.kill();
            virlo.waitForFinished();
        }
    }
    // The caller owns the window. The exposure check is an EXPECT, because an ASSERT cannot be
    // used in a function that returns a value; the window comes back even when the check fails.
    std::unique_ptr<MainWindow> Open(const QStringList& arguments)
    {
        auto window = std::make_unique<MainWindow>(nullptr, arguments);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Ends a window as the end of the program would. The test's QApplication goes on running, so
    // aboutToQuit is not emitted between windows and the slot is invoked by name, while the window
    // still exists. Afterwards the caller's pointer is null and can take a new window, which is
    // how the test restarts the program.
    void Close(std::unique_ptr<MainWindow>& window)
    {
        EXPECT_TRUE(window->close());
        QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
        window.reset();
        QCoreApplication::processEvents();
    }

    KestroAt head;
    QProcess virlo;
};

TEST_F(ProgramOnScreen, DiscoverConnectPingRecordAndPlayBack)
{
    BoxAnswerer boxes;
    auto window = Open({"zelkgui"});
    auto* dialog = qobject_cast<ConnectionDialog*>(window->GetConnectionDialog());
    ASSERT_NE(dialog, nullptr);
    // Nothing is remembered: the dialog lists what discovery finds.
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, 10000));
    ConnectionManagementView* view = dialog->GetManagementView();
    // Exactly one row is wanted, so a second head answering on the network would let this time
    // out.
    ASSERT_TRUE(WaitUntil([&] { return view->Model()->rowCount() == 1; }, 20000));
    QAbstractItemModel* model = view->Model();
    EXPECT_EQ(model->index(0, AvailableSonarsModel::IpColumn).data().toString(), "127.0.0.1");
    EXPECT_EQ(model->index(0, AvailableSonarsModel::SerialColumn).data().toString(), "1234");
    auto* table = view->findChild<QTableView*>("pSonarListView");
    // Item views receive mouse events on their viewport, and visualRect is given in viewport
    // coordinates, so the click goes there and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model->index(0, AvailableSonarsModel::IpColumn)).center());
    QTest::mouseClick(view->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    // The dialog closing by itself is taken as the sign of a finished connection.
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 30000)) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - Bathymetric Mode");

    MultiSonarView* layout = window->GetSonarViewLayout();
    ASSERT_EQ(layout->GetSplitter()->count(), 1);
    auto* item = qobject_cast<SonarLayoutItem*>(layout->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    const auto bathy = window->GetVeduru()->GetBathyVeduru(item->GetProtegeId());
    ASSERT_TRUE(bathy);

    // Q: the pings run and the frame shows them.
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Q);
    FrameLook look;
    // The playing flag covers the state, and the two shares cover the picture. On a frame 800 wide
    // the outermost lit samples must lie more than 200 pixels apart. The variable look is captured
    // by reference, so a failure prints the values of the last attempt.
    const bool shown = WaitUntil([&] {
        look = Look(item->GetLayoutFrame());
        return bathy->GetBathyState().playing && look.lit >= 0.02 && look.spread > 0.25;
    }, 20000);
    // Saved before the check below, so a failing run leaves its picture too.
    if (const char* png = std::getenv("ZELK_PROGRAM_PNG"))
        window->grab().save(QString::fromLocal8Bit(png));
    EXPECT_TRUE(shown) << look.lit << " lit, spread " << look.spread;

    // X records, C stops; the recording holds the pings.
    QTest::keyClick(window.get(), Qt::Key_X);
    ASSERT_TRUE(WaitUntil([&] { return !item->GetRecordingLabel()->isHidden(); }, 20000));
    // isHidden tells just whether the label itself was hidden; isVisible also requires its parents
    // to be shown, so this adds to the wait above.
    EXPECT_TRUE(item->GetRecordingLabel()->isVisible());
    const QString file = bathy->GetBathyState().recordingFile;
    EXPECT_FALSE(file.isEmpty());
    // The number is read once recording is under way, as the starting point for the wait below.
    // The map may have no entry 0 yet, and then counting starts from 0.
    const int pings = bathy->GetDisplaySettings().imageInfo.pingNumber.count(0)
                          ? bathy->GetDisplaySettings().imageInfo.pingNumber.at(0)
                          : 0;
    // Waits for a ping number at least 13 beyond the start: from 40, the wait ends at 53. That
    // gives the recording time to hold several pings before C stops it.
    ASSERT_TRUE(WaitUntil([&] {
        const auto& numbers = bathy->GetDisplaySettings().imageInfo.pingNumber;
        return numbers.count(0) && numbers.at(0) > pings + 12;
    }, 20000));
    QTest::keyClick(window.get(), Qt::Key_C);
    ASSERT_TRUE(WaitUntil([&] { return item->GetRecordingLabel()->isHidden(); }, 20000));
    // The label and the state are waited for separately, so the files are not looked at while the
    // state still reports a recording.
    ASSERT_TRUE(WaitUntil([&] { return !bathy->GetBathyState().recording; }, 20000));

    // One recording must have made one session directory. Its name is used again below as the name
    // expected for the grid line.
    const QStringList sessions = QDir(GetRecordingArea()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(sessions.size(), 1) << GetRecordingArea().toStdString();
    const QString session = QDir(GetRecordingArea()).filePath(sessions.first());
    Close(window);

    // A session holds subdirectories, and those with a sonarFile.zqm count as recorded runs. The
    // first of them serves both zqm_tool and the grid mode.
    QStringList files;
    for (const QString& run : QDir(session).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(session + "/" + run + "/sonarFile.zqm"))
            files << session + "/" + run + "/sonarFile.zqm";
    ASSERT_FALSE(files.isEmpty()) << session.toStdString();
    QProcess tool;
    tool.start(QDir(QCoreApplication::applicationDirPath()).filePath("zqm_tool"), {"-i", files.first()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString info = QString::fromLocal8Bit(tool.readAllStandardOutput());
    // Takes the digits after the label and any width of blanks: "Bathymetric count:   57" gives
    // 57. The match is asserted first, so changed wording in the tool's output is not mistaken for
    // a count of zero.
    const QRegularExpressionMatch count = QRegularExpression("Bathymetric count:\\s+(\\d+)").match(info);
    ASSERT_TRUE(count.hasMatch()) << info.toStdString();
    EXPECT_GT(count.captured(1).toInt(), 0) << info.toStdString();

    // The grid mode on the recording: without a database no grid line is made and the run fails
    // before gridding; with the grid database the recording is gridded under a new line.
    auto grid = [&](const GridDatabaseSettings& db, QByteArray* output) {
        // The command line below names no database, so the settings have to be stored before the
        // child process starts.
        WriteGridDatabaseSettings(db);
        QProcess zelkgui;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");  // a console mode: no window, no desktop services
        env.insert("QT_QPA_PLATFORM", "offscreen");
        zelkgui.setProcessEnvironment(env);
        zelkgui.setProcessChannelMode(QProcess::MergedChannels);
        zelkgui.start(QDir(QCoreApplication::applicationDirPath()).filePath("zelkgui"),
                      {"-pardo_process", files.first(), "-grid_size", "1"});
        EXPECT_TRUE(zelkgui.waitForFinished(120000));
        *output = zelkgui.readAll();
        return zelkgui.exitCode();
    };
    QByteArray output;
    GridDatabaseSettings nowhere;
    // A path inside the session at which nothing exists, so no server can be reached through it.
    nowhere.host = QDir(session).filePath("no-server");
    EXPECT_EQ(grid(nowhere, &output), 255) << output.toStdString();
    // PgUnavailable gives the reason why no server can be used, and an empty text when there is
    // one. Without a server just this part is left out and the rest of the test goes on.
    if (PgUnavailable().empty()) {
        GridDatabaseSettings db;
        db.host = QString::fromStdString(PgHost());
        db.port = PgPort();
        EXPECT_EQ(grid(db, &output), 0) << output.toStdString();
        // The three columns come back joined by bars. A count of 1 also shows that the failed run
        // before left no line, and the bin size of 1 is the -grid_size given on the command line.
        EXPECT_EQ(Psql("pardo", "SELECT count(*), min(name), min(bin_size) FROM stub_grid_lines"),
                  "1|" + sessions.first().toStdString() + "|1");
        // The grid line made, then its grids refused (the staging table gone): no success.
        Psql("pardo", "ALTER TABLE grid_data_staging RENAME TO grid_data_staging_away;");
        EXPECT_EQ(grid(db, &output), 255) << output.toStdString();
        // The table gets its name back before the remaining checks, so the database is whole again
        // whatever they find.
        Psql("pardo", "ALTER TABLE grid_data_staging_away RENAME TO grid_data_staging;");
        EXPECT_TRUE(output.contains("grid chunks were not written to the grid database")) << output.toStdString();
        // The line of the refused run stays in the table, which makes two: one from the good run
        // and one without its grids.
        EXPECT_EQ(Psql("pardo", "SELECT count(*) FROM stub_grid_lines"), "2");
    } else {
        std::cout << "grid database part left out: " << PgUnavailable() << "\n";
    }

    // A restart with the session (the head not remembered, so nothing takes the focus from it): its
    // playback, no recording label, the playback bar in front.
    WriteLastUsedSonars({});
    window = Open({"zelkgui", "-OpenRecording", session});
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - Playback: " + QDir::toNativeSeparators(session));
    layout = window->GetSonarViewLayout();
    ASSERT_EQ(layout->GetSplitter()->count(), 1);
    item = qobject_cast<SonarLayoutItem*>(layout->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    // In playback there is no label at all, unlike the live view, where the label exists and is
    // merely hidden between recordings.
    EXPECT_EQ(item->GetRecordingLabel(), nullptr);
    auto* stack = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(stack->currentWidget()) != nullptr; }, 5000));
    // The button is searched for by its tool tip, and just within the page now in front, so
    // buttons on other pages of the stack cannot be picked.
    QPushButton* play = nullptr;
    for (QPushButton* b : stack->currentWidget()->findChildren<QPushButton*>())
        if (b->toolTip() == "Play")
            play = b;
    ASSERT_NE(play, nullptr);
    // A click on a disabled button does nothing, so the test waits until the button can be used.
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 20000));
    const auto playback = window->GetVeduru()->GetPlayback();
    // The highest frame and the played flag are gathered from the signal and kept. Playback that
    // stops or jumps back between two looks at the state still counts: frames 0, 5, 0 leave 5
    // here.
    int lastFrame = playback->GetDisplaySettings().currentFrame;
    bool played = false;
    // The connection lives as long as this object. It is declared after the variables the lambda
    // refers to and so is destroyed before them, which keeps a late signal from reaching variables
    // that are gone.
    QObject watch;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, &watch, [&](PlaybackHint) {
        lastFrame = std::max(lastFrame, playback->GetDisplaySettings().currentFrame);
        played = played || playback->GetPlaybackInfo().playing;
    });
    const int firstFrame = lastFrame;
    QTest::mouseClick(play, Qt::LeftButton);
    // It plays, the frames advance, and the frame is not blank.
    EXPECT_TRUE(WaitUntil([&] {
        look = Look(item->GetLayoutFrame());
        return played && lastFrame > firstFrame && look.lit >= 0.01 && look.spread > 0.25;
    }, 20000)) << look.lit << " lit, spread " << look.spread << ", frame " << lastFrame << " of "
               << playback->GetDisplaySettings().numberOfFrames << ", played " << played;
    if (const char* png = std::getenv("ZELK_PLAYBACK_PNG"))
        window->grab().save(QString::fromLocal8Bit(png));
    Close(window);

    // Nothing the program started is left.
    EXPECT_TRUE(WaitUntil([&] { return ChildrenExcept({head.proc->processId(), virlo.processId()}).isEmpty(); }, 10000))
        << ChildrenExcept({head.proc->processId(), virlo.processId()}).join(", ").toStdString();
}

}  // namespace

// Without a window manager nothing moves a window back onto the screen: every start, the first
// (maximised to the screen) and a restart with the geometry it saved, shows the whole window
// with its bottom bar.
// The texts laid over the live wedge keep apart: the overlay, the range labels of the depth grid,
// "[RECORDING]" and the notification panel, at the start sector and at the widest one.
TEST_F(ProgramOnScreen, OverlayRangeLabelsRecordingAndNoticesDoNotOverlap)
{
    BoxAnswerer boxes;
    auto window = Open({"zelkgui"});
    auto* dialog = qobject_cast<ConnectionDialog*>(window->GetConnectionDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, 10000));
    ConnectionManagementView* view = dialog->GetManagementView();
    ASSERT_TRUE(WaitUntil([&] { return view->Model()->rowCount() == 1; }, 20000));
    auto* table = view->findChild<QTableView*>("pSonarListView");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(view->Model()->index(0, AvailableSonarsModel::IpColumn)).center());
    QTest::mouseClick(view->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 30000)) << boxes.texts.join("|").toStdString();
    auto* item = qobject_cast<SonarLayoutItem*>(window->GetSonarViewLayout()->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    const auto bathy = window->GetVeduru()->GetBathyVeduru(item->GetProtegeId());
    ASSERT_TRUE(bathy);
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Q);
    ASSERT_TRUE(WaitUntil([&] {
        const FrameLook look = Look(item->GetLayoutFrame());
        return bathy->GetBathyState().playing && look.lit >= 0.02 && look.spread > 0.25;
    }, 20000));
    QTest::keyClick(window.get(), Qt::Key_X);
    // The label has to be on screen, not merely marked as shown, because its rectangle is among
    // those compared below.
    ASSERT_TRUE(WaitUntil([&] { return item->GetRecordingLabel()->isVisible(); }, 20000));

    ImageAndInfoView* shown = item->GetView();
    auto* wedge = qobject_cast<WedgeWidget*>(shown->GetWedge());
    ASSERT_NE(wedge, nullptr);
    // The widgets have different parents, so their rectangles can be compared only after being
    // moved into screen coordinates.
    auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

    // Two notices at once, as two refused changes make them: they stack beside the view.
    InstallGuiNoticeHandler();
    // The handler has to be installed before these calls for the notices to become cards. The
    // count is checked without waiting, so both cards must exist as soon as the calls return.
    PostChangeNotTaken("Direction: not taken, the head holds 0°");
    PostChangeNotTaken("Range: 193.185 m not taken, the head holds 150 m");
    NoticeArea* notices = window->GetNoticeArea();
    ASSERT_EQ(notices->Cards().size(), 2);

    const double startSector = bathy->GetDisplaySettings().viewingSector;
    for (const double sector : {startSector, 360.0}) {
        if (sector != startSector) {
            // The wait ends at any sector wider than the first, not at exactly 360, so the
            // messages below print the sector that was really drawn.
            bathy->ChangeOpeningAngle(sector);
            ASSERT_TRUE(WaitUntil([&] { return bathy->GetDisplaySettings().viewingSector > startSector; }, 20000));
        }
        // A few pings later, then a paint of its own: the labels of this sector.
        const int ping = bathy->GetDisplaySettings().imageInfo.pingNumber.count(0)
                             ? int(bathy->GetDisplaySettings().imageInfo.pingNumber.at(0))
                             : 0;
        // From ping 10, this waits for ping 14 or later, so the picture has had time to follow the
        // new sector.
        WaitUntil([&] {
            const auto pings = bathy->GetDisplaySettings().imageInfo.pingNumber;
            return pings.count(0) && pings.at(0) > ping + 3;
        }, 10000);
        QApplication::processEvents();
        // repaint draws at once, where update would only schedule it. The label rectangles read
        // below therefore come from this paint.
        wedge->GetView()->viewport()->repaint();
        const double drawnSector = bathy->GetDisplaySettings().viewingSector;

        std::vector<std::pair<QString, QRect>> texts;
        // Hidden or empty labels still have a rectangle but show nothing, so they would report
        // overlaps nobody can see.
        for (const QLabel* line : shown->GetTextOverlay()->findChildren<QLabel*>())
            if (line->isVisible() && !line->text().isEmpty())
                texts.emplace_back("overlay line " + line->text(), global(line));
        texts.emplace_back("[RECORDING]", global(item->GetRecordingLabel()));
        if (shown->GetNotificationWidget()->isVisible())
            texts.emplace_back("notification panel", global(shown->GetNotificationWidget()));
        for (const QFrame* card : notices->Cards()) {
            ASSERT_TRUE(card->isVisible());
            texts.emplace_back("notice " + card->findChild<QLabel*>("noticeText")->text(), global(card));
        }
        const QWidget* viewport = wedge->GetView()->viewport();
        const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
        // The wedge gives its label rectangles in viewport coordinates. Moving the corner and
        // keeping the size makes them comparable with the others.
        for (auto it = labels.begin(); it != labels.end(); ++it)
            texts.emplace_back(it.key(), QRect(viewport->mapToGlobal(it.value().topLeft()), it.value().size()));
        // Without at least four range labels the comparison could pass simply because there was
        // nothing to compare.
        ASSERT_GT(labels.size(), 3) << "range labels drawn at " << drawnSector;
        // Starting b after a compares each pair once: 5 texts give 10 pairs. Two lines of the
        // overlay are not compared with each other.
        for (std::size_t a = 0; a < texts.size(); ++a)
            for (std::size_t b = a + 1; b < texts.size(); ++b)
                if (!(texts[a].first.startsWith("overlay line") && texts[b].first.startsWith("overlay line"))) {
                    // Rectangles that merely touch do not intersect: one covering x = 0 to 9 and
                    // one starting at x = 10 pass.
                    EXPECT_FALSE(texts[a].second.intersects(texts[b].second))
                        << texts[a].first.toStdString() << " and " << texts[b].first.toStdString() << " at "
                        << drawnSector << " degrees";
                }
        // A %1 in the variable's value is replaced by the sector in whole degrees, so each pass
        // can save its own picture: "wedge-%1.png" becomes "wedge-360.png" at 360 degrees.
        if (const char* png = std::getenv("ZELK_OVERLAP_PNG"))
            window->grab().save(QString::fromLocal8Bit(png).arg(int(drawnSector)));
    }
    // The notices lie beside the view, inside the window, each card whole and painted as one (its
    // background at its corners) - also in the smallest window.
    const auto besideTheView = [&](const char* size) {
        EXPECT_FALSE(global(notices).intersects(global(window->GetSonarViewLayout()))) << size;
        EXPECT_TRUE(global(window.get()).contains(global(notices))) << size;
        const QImage shot = window->grab().toImage();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        for (const QFrame* card : notices->Cards()) {
            const QRect r = global(card);
            EXPECT_TRUE(global(notices).contains(r)) << size;
            // A card squeezed below its minimum height would cut its text, even though its
            // rectangle still lay inside the notice area.
            EXPECT_GE(card->height(), card->minimumSizeHint().height()) << size << " cut card";
            // The samples lie 4 pixels inside each corner. A card of 200 by 60 at the origin is
            // read at (4,4), (195,4), (4,55) and (195,55).
            for (const QPoint corner : {r.topLeft() + QPoint(4, 4), r.topRight() + QPoint(-4, 4),
                                        r.bottomLeft() + QPoint(4, -4), r.bottomRight() + QPoint(-4, -4)}) {
                // The corners are in screen coordinates and the picture begins at the window's own
                // corner, so the window's origin is subtracted.
                const QRgb c = shot.pixel(corner - origin);
                EXPECT_TRUE(std::abs(qRed(c) - 0x33) < 8 && std::abs(qGreen(c) - 0x33) < 8 &&
                            std::abs(qBlue(c) - 0x33) < 8)
                    << size << ": " << QColor(c).name().toStdString();
            }
        }
    };
    besideTheView("full screen");
    // A maximised window has to return to its normal state before a size of its own can take
    // effect.
    window->showNormal();
    window->resize(window->minimumSize());
    WaitUntil([&] { return window->size() == window->minimumSize(); }, 5000);
    QApplication::processEvents();
    besideTheView("smallest window");
    if (const char* png = std::getenv("ZELK_NOTICES_SMALL_PNG"))
        window->grab().save(QString::fromLocal8Bit(png));
    QTest::keyClick(window.get(), Qt::Key_C);
    ASSERT_TRUE(WaitUntil([&] { return item->GetRecordingLabel()->isHidden(); }, 20000));
    // Takes the handler out while the window still exists, so it does not stay installed for the
    // tests that follow.
    SetUserNoticeHandler(nullptr);
    Close(window);
}

TEST(MainWindowOnScreen, EveryStartShowsTheWholeWindowWithItsBottomBar)
{
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display (xvfb-run)";
    WriteLastUsedSonars({});
    // An empty value clears any stored geometry, so the first pass is a true first start. It is
    // not cleared again, and the second pass begins with whatever the first one stored.
    WriteSetting("N7", "main_window_geometry", QVariant());
    for (const char* start : {"first start", "restart"}) {
        MainWindow window(nullptr, {"zelkgui"});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // Everything here is in screen coordinates. On a screen 1080 high, a window 1080 high fits
        // at y = 0 and fails at y = 1. The frame geometry is used so that a title bar or border
        // would count as well.
        const QRect screen = window.screen()->availableGeometry();
        QWidget* bar = window.GetBottomPanel();
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << start << ": window " << window.frameGeometry().y() << "+" << window.frameGeometry().height()
            << " on a screen " << screen.height() << " high";
        EXPECT_TRUE(screen.contains(barOnScreen)) << start << ": bar at " << barOnScreen.y() << "+" << barOnScreen.height();
        EXPECT_TRUE(window.close());
        QMetaObject::invokeMethod(&window, "_OnAboutToQuit");
        QCoreApplication::processEvents();
    }
}

// A recorded session chosen in the connection dialog's "Playback" tab: Ctrl+O, the tab, a double
// click; the window plays it with the side panel's "Playback Controls" and the frame shows it.
TEST(MainWindowOnScreen, SessionOpenedFromThePlaybackTabPlays)
{
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X display (xvfb-run)";
    REQUIRE_PRIVATE_NETWORK();
    // Declared before the window, so the directory is removed after the window that reads from it
    // has been destroyed.
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    // Set before the window is made, so the session written below is the one that the "Playback"
    // tab finds.
    SetRecordingArea(area.path());
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    // An ASSERT inside the helper would leave just the helper; the wrapper makes such a failure
    // end this test too.
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 600));

    MainWindow window(nullptr, {"zelkgui"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* dialog = qobject_cast<ConnectionDialog*>(window.GetConnectionDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, 10000));
    // The dialog that opens at the start is dismissed first. Its appearance after Ctrl+O is then
    // the work of the shortcut.
    dialog->reject();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 5000));
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, 10000));

    auto* tabs = dialog->findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    const int tab = tabs->indexOf(dialog->findChild<QWidget*>("tabPlaybackBrowser"));
    // indexOf gives -1 for a missing page, so this covers both the tab's existence and its place.
    ASSERT_EQ(tab, 2);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
    QListView* list = dialog->GetSessionsView();
    ASSERT_EQ(list->model()->rowCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }, 5000));
    if (const char* png = std::getenv("ZELK_PLAYBACK_TAB_PNG"))
        dialog->grab().save(QString::fromLocal8Bit(png));
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 10000));
    EXPECT_EQ(window.windowTitle(), "Kavden ZELK GUI - Playback: " + QDir::toNativeSeparators(session));

    // The side panel shows the playback page with its "Playback Controls".
    SidePanel* side = window.GetSidePanel();
    ASSERT_TRUE(WaitUntil([&] { return side->GetPage(PlaybackPanelGroup) != nullptr; }, 5000));
    SettingsPanel* page = side->GetPage(PlaybackPanelGroup);
    EXPECT_EQ(side->GetStack()->currentWidget(), page);
    EXPECT_TRUE(window.GetSettingsDock()->isVisible());
    PanelItem* controls = nullptr;
    // The items are guarded pointers that turn null when their widget is deleted, so each is
    // tested before its title is read.
    for (const QPointer<PanelItem>& item : page->GetItems())
        if (item && item->GetTitle() == "Playback Controls")
            controls = item;
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->isVisible());
    ASSERT_NE(controls->findChild<PlaybackManagementControls*>(), nullptr);

    // Play: the frames advance and the frame is not blank.
    auto* item = qobject_cast<SonarLayoutItem*>(window.GetSonarViewLayout()->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    auto* stack = window.GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(stack->currentWidget()) != nullptr; }, 5000));
    QPushButton* play = nullptr;
    for (QPushButton* b : stack->currentWidget()->findChildren<QPushButton*>())
        if (b->toolTip() == "Play")
            play = b;
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 20000));
    const auto playback = window.GetVeduru()->GetPlayback();
    // Read before the click, so that just frames reached by playing can exceed it.
    const int firstFrame = playback->GetDisplaySettings().currentFrame;
    QTest::mouseClick(play, Qt::LeftButton);
    FrameLook look;
    // Playing, a later frame and a lit picture must all hold at the same look, since nothing is
    // gathered between looks here.
    EXPECT_TRUE(WaitUntil([&] {
        look = Look(item->GetLayoutFrame());
        return playback->GetPlaybackInfo().playing && playback->GetDisplaySettings().currentFrame > firstFrame &&
               look.lit >= 0.01 && look.spread > 0.25;
    }, 20000)) << look.lit << " lit, spread " << look.spread;
    if (const char* png = std::getenv("ZELK_PLAYBACK_WINDOW_PNG"))
        window.grab().save(QString::fromLocal8Bit(png));
    // Playback is stopped first, so the window is not closed in the middle of it. The steps after
    // it are those of the fixture's Close, written out because this test has no fixture and its
    // window lives on the stack.
    playback->SetPlaying(false);
    EXPECT_TRUE(window.close());
    QMetaObject::invokeMethod(&window, "_OnAboutToQuit");
    QCoreApplication::processEvents();
}
