// The command line: mode choice, the grid mode's arguments and grid-line names, the settings file
// name of the headless mode, and the program's exit codes and messages as a user sees them.
#include "AppTestSupport.h"
#include "support/LogCapture.h"

#include "app/Application.h"
#include "app/ConsoleModes.h"
#include "app/SingleInstance.h"
#include "services/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct ModeCase {
    QStringList arguments;
    StartMode mode;
};

TEST(StartModes, TheExactWordAnywhereChoosesTheModeAndHeadlessWins)
{
    const std::vector<ModeCase> cases = {
        {{"zelkgui"}, StartMode::Gui},
        {{"zelkgui", "-headless", "settings_sonarid_A.ini"}, StartMode::Headless},
        {{"zelkgui", "-headless"}, StartMode::Headless},
        {{"zelkgui", "-Headless", "settings_sonarid_A.ini"}, StartMode::Gui},
        {{"zelkgui", "-pardo_process", "x.zqm"}, StartMode::PardoProcess},
        {{"zelkgui", "-pardo_process", "x.zqm", "-headless", "s.ini"}, StartMode::Headless},
        {{"zelkgui", "--headless"}, StartMode::Gui},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(int(ChooseStartMode(c.arguments)), int(c.mode)) << c.arguments.join(' ').toStdString();
}

struct PardoCase {
    QStringList arguments;
    bool success;
    QString path;
    double binSize;
    const char* logged;  // a line of the "PardoProcessingMode" log, or nullptr
};

TEST(PardoArguments, PathAndGridSizeWithTheirFallbacks)
{
    const std::vector<PardoCase> cases = {
        {{"zelkgui", "-pardo_process"}, false, "", 0.5, "Path to file needed"},
        {{"zelkgui", "-pardo_process", "/r/a.zqm"}, true, "/r/a.zqm", 0.5, nullptr},
        {{"zelkgui", "-pardo_process", "-grid_size"}, true, "-grid_size", 0.5,
         "-grid_size parameter given but no value, using default"},
        {{"zelkgui", "-pardo_process", "/r/a.zqm", "-grid_size"}, true, "/r/a.zqm", 0.5,
         "-grid_size parameter given but no value, using default"},
        {{"zelkgui", "-pardo_process", "/r/a.zqm", "-grid_size", "abc"}, true, "/r/a.zqm", 0.5,
         "Not able to parse grid size parameter, using default"},
        {{"zelkgui", "-pardo_process", "/r/a.zqm", "-grid_size", "1.5"}, true, "/r/a.zqm", 1.5, "Using grid size: 1.5"},
        {{"zelkgui", "-grid_size", "2", "-pardo_process", "/r/b.zqm"}, true, "/r/b.zqm", 2.0, "Using grid size: 2"},
    };
    for (const PardoCase& c : cases) {
        LogCapture log("PardoProcessingMode");
        const PardoProcessArguments parsed = ParsePardoProcessArguments(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.success, c.success) << name;
        EXPECT_EQ(parsed.path, c.path) << name;
        EXPECT_DOUBLE_EQ(parsed.binSize, c.binSize) << name;
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << name;
        }
    }
}

TEST(PardoArguments, GridLineNamesComeFromTheSessionTime)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"/data/2024-03-05-14_07_09/run1/sonarFile.zqm", "2024-03-05-14_07_09"},
        {"/data/a2024-03-05-14_07_09b_2025-01-01-00_00_00.zqm", "2024-03-05-14_07_09"},
        {"/data/2024-03-05-14-07-09/sonarFile.zqm", "Unknown"},
        {"/data/recording.zqm", "Unknown"},
        {"", "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridLineNameOf(c.first), c.second) << c.first.toStdString();
}

TEST(HeadlessArguments, TheSonarIdIsTheNameWithoutPrefixAndSuffix)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"settings_sonarid_ABC123.ini", "ABC123"},
        {"settings_sonarid_62810-x_Simulator.ini", "62810-x_Simulator"},
        {"/some/folder/settings_sonarid_X.ini", "/some/folder/X"},
        {"ABC123.ini", ""},
        {"Settings_SonarId_ABC.ini", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadlessMode::SonarIdFromFileName(c.first), c.second) << c.first.toStdString();
}

// A window that accepts or refuses to close, as the main window does while recording.
class ClosableWindow : public QWidget {
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

TEST(TerminationSignal, TheLoopEndsOnceTheWindowClosedAndRunsOnWhenItRefuses)
{
    // Without Qt's quit on the last closed window, which does not come when a dialog opens right
    // after the window closed.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (const bool refuse : {false, true}) {
        ClosableWindow window;
        window.refuse = refuse;
        window.show();
        bool ranOn = false;
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdogFired = true;
            QCoreApplication::quit();
        });
        watchdog.start(20000);
        QTimer::singleShot(0, &window, [&] {
            CloseForTerminationSignal(&window);
            // Runs only when the loop did not end.
            QTimer::singleShot(0, &window, [&] {
                ranOn = true;
                QCoreApplication::quit();
            });
        });
        QApplication::exec();
        EXPECT_FALSE(watchdogFired) << "refuse " << refuse;
        EXPECT_EQ(ranOn, refuse);
        EXPECT_EQ(window.isVisible(), refuse);
    }
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}

// A start that finds the instance lock held by a live process (an instance still starting, not
// yet listening) does not listen beside it; once the lock is free the next start listens.
TEST(SingleInstanceGuard, AHeldLockMeansAnInstanceRuns)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString name = QStringLiteral("com.kavden.zelkgui.guardtest");
    {
        QLockFile starting(QDir(tmp.path()).filePath(name + ".lock"));
        ASSERT_TRUE(starting.tryLock(0));
        SingleInstance second(name, 50);
        EXPECT_FALSE(second.Start({}));
        EXPECT_FALSE(second.IsListening());
    }
    {
        SingleInstance first(name, 50);
        ASSERT_TRUE(first.Start({}));
        EXPECT_TRUE(first.IsListening());
        SingleInstance second(name, 50);
        EXPECT_FALSE(second.Start({}));
        EXPECT_FALSE(second.IsListening());
        EXPECT_TRUE(first.IsListening());
    }
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

// The program as a user starts it: exit codes and messages.
class ProgramRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(ProgramBesideTests("zelkgui")))
            GTEST_SKIP() << "zelkgui is not built beside the test binary";
        ASSERT_TRUE(dir.isValid());
    }
    QString Home(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct ExitCase {
    QStringList arguments;
    int exitCode;
    const char* stdoutText;  // contained in standard output, or nullptr
};

TEST_F(ProgramRuns, ConsoleModesEndWithTheirExitCodes)
{
    const std::vector<ExitCase> cases = {
        {{"-headless"}, 255, "No ini file name specified"},
        {{"-headless", "settings_sonarid_X.ini"}, 255,
         "Sonar Settings (settings_sonarid_X.ini) don't exist or are not valid, exiting"},
        {{"-headless", "X.ini"}, 255, "Sonar Settings (X.ini) don't exist or are not valid, exiting"},
        {{"-pardo_process"}, 255, nullptr},
        {{"-pardo_process", dir.filePath("missing.zqm")}, 255, "Starting"},
    };
    int n = 0;
    for (const ExitCase& c : cases) {
        const QString home = Home(QString("run%1").arg(n++));
        ZelkGuiProcess zelkgui(home, home + "/tmp");
        ASSERT_TRUE(zelkgui.Run(c.arguments)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(zelkgui.proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zelkgui.proc.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << "\n"
                                                       << zelkgui.out.toStdString() << zelkgui.err.toStdString();
        if (c.stdoutText) {
            EXPECT_TRUE(zelkgui.out.contains(c.stdoutText)) << zelkgui.out.toStdString();
        }
    }
}

// Settings a run could not save (a full or read-only settings disk) are told at the next start,
// with file and cause, on the console as in the window, and only once. The console mode tells
// them even when it ends at once.
TEST_F(ProgramRuns, TheNextStartSaysWhichSettingsTheLastRunCouldNotSave)
{
    const QString home = Home("unsaved");
    const QString file = home + "/config/Kavden/settings_sonarid_X.ini";
    const QString cause = "the file could not be written: No space left on device";
    // What a run that could not save leaves (SettingsStore's marker in the user's state folder).
    ASSERT_TRUE(QDir().mkpath(home + "/home/.local/state/Kavden"));
    QFile marker(home + "/home/.local/state/Kavden/settings-not-saved.json");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(QJsonDocument(QJsonArray{QJsonObject{{"file", file}, {"cause", cause}}}).toJson());
    marker.close();
    const QByteArray told = ("The settings of the last run could not be saved to " + file + ": " + cause).toLocal8Bit();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ZelkGuiProcess zelkgui(home, home + "/tmp");
        ASSERT_TRUE(zelkgui.Run({"-headless", "settings_sonarid_X.ini"}));
        EXPECT_EQ(zelkgui.proc.exitCode(), 255) << zelkgui.err.toStdString();
        EXPECT_EQ(zelkgui.err.contains(told), run == 0) << zelkgui.err.toStdString();
        EXPECT_EQ(zelkgui.out.contains("Settings not saved: " + told), run == 0) << zelkgui.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(marker.fileName()));
}

// A console start that fails on its arguments leaves the heads the window reconnects to alone.
TEST_F(ProgramRuns, AFailedHeadlessStartKeepsTheRememberedHeads)
{
    const QStringList wrongStarts[] = {{"-headless", "settings_sonarid_WRONG.ini"}, {"-headless"}};
    int n = 0;
    for (const QStringList& arguments : wrongStarts) {
        const QString home = Home(QString("remembered%1").arg(n++));
        const QString file = home + "/config/Kavden/zelkgui.ini";
        {
            SettingsPtr gui = OpenIniFile(file);
            gui->beginWriteArray("last_used_sonars");
            gui->setArrayIndex(0);
            gui->setValue("sonar_id", "62810-1-b_1234");
            gui->setValue("privilege", 0);
            gui->endArray();
            gui->sync();
        }
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray saved = before.readAll();
        before.close();
        ASSERT_TRUE(saved.contains("62810-1-b_1234"));

        ZelkGuiProcess zelkgui(home, home + "/tmp");
        ASSERT_TRUE(zelkgui.Run(arguments));
        EXPECT_EQ(zelkgui.proc.exitCode(), 255) << arguments.join(' ').toStdString();
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), saved) << arguments.join(' ').toStdString();
    }
}

// -OpenRecording of a recording that cannot be played, without a screen to show a box on: the
// reason on stderr and exit code 255, before any window.
TEST_F(ProgramRuns, ARecordingThatCannotBeOpenedEndsTheStartWithItsReason)
{
    QDir().mkpath(dir.filePath("empty"));
    QDir().mkpath(dir.filePath("damaged"));
    {
        QFile junk(dir.filePath("damaged/session.zqm"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(100, 'x'));
    }
    // A run's recording names its session, which is opened (and is damaged here); a file that is
    // no recording is refused and its folder named.
    QDir().mkpath(dir.filePath("session/0"));
    {
        QFile file(dir.filePath("session/0/sonarFile.zqm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100, 'x'));
    }
    {
        QFile file(dir.filePath("session/0/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray sessionFolder = ("is a file, not a session folder: open " + dir.filePath("session") + ".").toLocal8Bit();
    const struct {
        QString path;
        const char* text;
    } cases[] = {
        {dir.filePath("missing"), "does not exist."},
        {dir.filePath("empty"), "is empty."},
        {dir.filePath("damaged"), "could not be opened: it is incomplete or damaged"},
        {dir.filePath("session/0/sonarFile.zqm"), "could not be opened: it is incomplete or damaged"},
        {dir.filePath("session/0/notes.txt"), sessionFolder.constData()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString home = Home(QString("open%1").arg(n++));
        ZelkGuiProcess zelkgui(home, home + "/tmp");
        ASSERT_TRUE(zelkgui.Run({"-OpenRecording", c.path}));
        EXPECT_EQ(zelkgui.proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zelkgui.proc.exitCode(), 255) << zelkgui.err.toStdString();
        EXPECT_TRUE(zelkgui.err.contains(("zelkgui: The recording " + c.path).toLocal8Bit() + " ")) << zelkgui.err.toStdString();
        EXPECT_TRUE(zelkgui.err.contains(c.text)) << zelkgui.err.toStdString();
    }
}

TEST_F(ProgramRuns, WithoutADisplayTheGuiSaysSoBeforeAnyWindow)
{
    ZelkGuiProcess zelkgui(Home("nodisplay"), Home("nodisplay/tmp"));
    zelkgui.env.remove("QT_QPA_PLATFORM");
    zelkgui.env.remove("DISPLAY");
    zelkgui.env.remove("WAYLAND_DISPLAY");
    ASSERT_TRUE(zelkgui.Run({}));
    EXPECT_EQ(zelkgui.proc.exitCode(), kExitNoDisplay);
    EXPECT_EQ(zelkgui.err.trimmed(), QByteArray("zelkgui: no display (use xvfb-run or -headless)"));
    // Nothing of the program ran: no log was set up.
    EXPECT_FALSE(QFile::exists(Home("nodisplay/config/Kavden/Logs/SystemLog.log")));
}

TEST_F(ProgramRuns, ASecondStartFindsTheFirstAndAKilledOneLeavesNoTrace)
{
    const QString tmp = Home("guard-tmp");
    const QString socket = QDir(tmp).filePath(QString::fromLatin1(kApplicationIdentifier));
    ZelkGuiProcess first(Home("first"), tmp);
    first.Start({});
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(socket); })) << socket.toStdString();

    ZelkGuiProcess second(Home("second"), tmp);
    ASSERT_TRUE(second.Run({}));
    EXPECT_EQ(second.proc.exitCode(), 0);
    EXPECT_EQ(second.out, QByteArray("Previous instance detected"));
    EXPECT_FALSE(QFile::exists(Home("second/config/Kavden/Logs/SystemLog.log")));

    // A console mode meeting the running instance says so on standard error.
    ZelkGuiProcess console(Home("console"), tmp);
    ASSERT_TRUE(console.Run({"-headless", "settings_sonarid_X.ini"}));
    EXPECT_EQ(console.proc.exitCode(), kExitConsoleInstanceRuns);
    EXPECT_TRUE(console.err.contains("Previous instance detected")) << console.err.toStdString();
    // The second starts did not take the name from the first.
    EXPECT_TRUE(QFile::exists(socket));

    ::kill(pid_t(first.proc.processId()), SIGKILL);
    first.proc.waitForFinished();
    ASSERT_TRUE(QFile::exists(socket)) << "the killed instance leaves its name behind";

    ZelkGuiProcess next(Home("next"), tmp);
    next.Start({});
    // The stale name is replaced: a later start finds the new instance.
    ASSERT_TRUE(WaitFor([&] {
        next.Read();
        return QFile::exists(Home("next/config/Kavden/Logs/SystemLog.log"));
    }));
    ZelkGuiProcess probe(Home("probe"), tmp);
    ASSERT_TRUE(WaitFor([&] {
        probe.out.clear();
        probe.Run({});
        return probe.out == "Previous instance detected";
    }, 30000));
    EXPECT_EQ(probe.proc.exitCode(), 0);
}

// Two starts at the same moment: one runs, the other finds it.
TEST_F(ProgramRuns, TwoStartsAtOnceLeaveOneInstance)
{
    const QString tmp = Home("twin-tmp");
    ZelkGuiProcess a(Home("a"), tmp);
    ZelkGuiProcess b(Home("b"), tmp);
    a.Start({});
    b.Start({});
    ASSERT_TRUE(WaitFor([&] {
        return a.proc.state() == QProcess::NotRunning || b.proc.state() == QProcess::NotRunning;
    }, 60000));
    ZelkGuiProcess& ended = a.proc.state() == QProcess::NotRunning ? a : b;
    ZelkGuiProcess& running = &ended == &a ? b : a;
    ended.Read();
    EXPECT_EQ(ended.out, QByteArray("Previous instance detected"));
    EXPECT_EQ(ended.proc.exitCode(), 0);
    EXPECT_EQ(running.proc.state(), QProcess::Running);
}

TEST_F(ProgramRuns, SigtermClosesTheWindowAsTheUserWould)
{
    ZelkGuiProcess zelkgui(Home("term"), Home("term/tmp"));
    zelkgui.Start({});
    const QString log = Home("term/config/Kavden/Logs/SystemLog.log");
    ASSERT_TRUE(WaitFor([&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Main Window Geometry");
    }));
    ::kill(pid_t(zelkgui.proc.processId()), SIGTERM);
    ASSERT_TRUE(zelkgui.proc.waitForFinished(20000));
    EXPECT_EQ(zelkgui.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zelkgui.proc.exitCode(), 0);
    // The window saved its geometry on the way out.
    QFile settings(Home("term/config/Kavden/zelkgui.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << settings.fileName().toStdString();
    EXPECT_TRUE(settings.readAll().contains("main_window_geometry"));
}

// The window closed while its settings folder is read-only: its geometry is not saved, which the
// exit says on stderr; the next start says it in the window (and on stderr), and saves it then.
TEST_F(ProgramRuns, AWindowThatCouldNotSaveItsSettingsIsToldAtTheNextStart)
{
    const QString home = Home("readonly");
    const QString folder = home + "/config/Kavden";
    ASSERT_TRUE(QDir().mkpath(folder + "/Logs") && QDir().mkpath(home + "/logs"));
    const QByteArray told = ("The settings of the last run could not be saved to " + folder + "/zelkgui.ini: ").toLocal8Bit();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ZelkGuiProcess zelkgui(home, home + "/tmp");
        // The first run in a mount namespace of its own, the settings folder read-only there and
        // its log folder a writable one.
        const QString log = run == 0 ? home + "/logs/SystemLog.log" : folder + "/Logs/SystemLog.log";
        QFile::remove(log);
        zelkgui.proc.setProcessEnvironment(zelkgui.env);
        if (run == 0)
            zelkgui.proc.start("unshare", {"-rm", "sh", "-c",
                                           "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && "
                                           "mount --bind \"$1\" \"$0/Logs\" && exec \"$2\"",
                                           folder, home + "/logs", ProgramBesideTests("zelkgui")});
        else
            zelkgui.proc.start(ProgramBesideTests("zelkgui"), QStringList());
        ASSERT_TRUE(WaitFor([&] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("Main Window Geometry");
        })) << zelkgui.proc.readAllStandardError().toStdString();
        ::kill(pid_t(zelkgui.proc.processId()), SIGTERM);
        ASSERT_TRUE(zelkgui.proc.waitForFinished(20000));
        zelkgui.Read();
        EXPECT_EQ(zelkgui.proc.exitCode(), 0) << zelkgui.err.toStdString();
        EXPECT_EQ(zelkgui.err.contains("Settings not saved to " + (folder + "/zelkgui.ini").toLocal8Bit()), run == 0)
            << zelkgui.err.toStdString();
        EXPECT_EQ(zelkgui.err.contains(told), run == 1) << zelkgui.err.toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The notice is logged as well.
        EXPECT_EQ(f.readAll().contains(told), run == 1);
    }
    QFile settings(folder + "/zelkgui.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("main_window_geometry"));
    EXPECT_FALSE(QFile::exists(home + "/home/.local/state/Kavden/settings-not-saved.json"));
}

}  // namespace
