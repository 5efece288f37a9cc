#include "app/Application.h"

#include "CustomControls/CustomControls.h"
#include "CustomControls/StyleSheets.h"
#include "app/ConsoleModes.h"
#include "app/MainWindow.h"
#include "app/NoticeArea.h"
#include "app/SingleInstance.h"
#include "facade/api/UserNotice.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/CrashLogger.h"
#include "services/FilePath.h"
#include "services/LogSetup.h"
#include "services/MetaTypes.h"
#include "services/SettingsStore.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <log4cpp/Category.hh>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include <unistd.h>

namespace {

log4cpp::Category& ApplicationLog() { return log4cpp::Category::getInstance("main"); }

int g_signalPipe[2] = {-1, -1};
std::function<void()> g_signalHandler;

void OnTerminationSignal(int)
{
    const char byte = 1;
    if (g_signalPipe[1] >= 0) {
        const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
        (void)written;
    }
}

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

StartMode ChooseStartMode(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("-headless")))
        return StartMode::Headless;
    if (arguments.contains(QStringLiteral("-pardo_process")))
        return StartMode::PardoProcess;
    return StartMode::Gui;
}

bool HasDisplay() { return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

void HandleTerminationSignals(std::function<void()> handler)
{
    g_signalHandler = std::move(handler);
    if (g_signalPipe[0] >= 0)
        return;
    if (::pipe(g_signalPipe) != 0) {
        ApplicationLog().error("No pipe for the termination signals");
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        const ssize_t n = ::read(g_signalPipe[0], buffer, sizeof(buffer));
        (void)n;
        ApplicationLog().notice("Termination signal received");
        if (g_signalHandler)
            g_signalHandler();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void CloseForTerminationSignal(QWidget* window)
{
    // The loop is ended here, not by Qt's quit on the last closed window: that quit did not come
    // when the connection dialog opened right after the window had closed, and the program ran on
    // without a window.
    if (!window || window->close())
        QCoreApplication::quit();
}

void InstallGuiNoticeHandler()
{
    // Every notice of the window goes to its one notice area, where notices stack beside the view.
    zelk_gui_facade::SetUserNoticeHandler(
        [](const zelk_gui_facade::UserNotice& notice) { zelk_gui_facade::WindowNoticeArea()->Post(notice); });
}

namespace {

int RunModes(QApplication& app, const QStringList& arguments)
{
    switch (ChooseStartMode(arguments)) {
    case StartMode::Headless: {
        // ZELK_PING_REPORT_MS: the interval of the "Pings: " line (tests).
        bool ok = false;
        const int interval = qEnvironmentVariableIntValue("ZELK_PING_REPORT_MS", &ok);
        HeadlessMode mode(arguments, ok && interval > 0 ? interval : HeadlessMode::kPingReportMs);
        return mode.Run();
    }
    case StartMode::PardoProcess: {
        const PardoProcessArguments parsed = ParsePardoProcessArguments(arguments);
        if (!parsed.success)
            return -1;
        PardoProcessingMode mode(parsed.path, parsed.binSize);
        return mode.Run();
    }
    case StartMode::Gui:
        break;
    }
    app.setStyleSheet(StyleSheets::LoadMainStyleSheet());
    InstallGuiNoticeHandler();
    // As the user would close it: the window may still ask or refuse. A signal that comes while
    // the window is built is handled once the event loop runs.
    auto guarded = std::make_shared<QPointer<zelk_gui_facade::MainWindow>>();
    HandleTerminationSignals([guarded] { CloseForTerminationSignal(guarded->data()); });
    auto window = std::make_unique<zelk_gui_facade::MainWindow>(nullptr, arguments);
    *guarded = window.get();
    if (const int code = window->StartupExitCode()) {
        window.reset();
        zelk_gui_facade::SetUserNoticeHandler(nullptr);
        return code;
    }
    CrashLogger::Init();
    window->show();
    zelk_gui_facade::PostLastRunSettingsSaveFailures();
    const int result = QApplication::exec();
    window.reset();
    zelk_gui_facade::SetUserNoticeHandler(nullptr);
    return result;
}

}  // namespace

int RunZelkGui(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartMode mode = ChooseStartMode(arguments);
    if (mode == StartMode::Gui && !HasDisplay()) {
        std::fputs("zelkgui: no display (use xvfb-run or -headless)\n", stderr);
        return kExitNoDisplay;
    }
    if (mode != StartMode::Gui && !Set("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int result = 0;
    try {
        // OpenCV stands for the image-primitive library; it picks its processor variant itself.
        QApplication app(argc, argv);
        RegisterMetaTypes();
        RegisterSonarControlMetaTypes();
        zelk_gui_facade::RegisterVeduruHintMetaTypes();
        InitCustomControls();
        const QString folder = GetApplicationFolder();
        QCoreApplication::removeLibraryPath(folder);
        QStringList paths = QCoreApplication::libraryPaths();
        paths.prepend(folder);
        QCoreApplication::setLibraryPaths(paths);

        SingleInstance guard(QString::fromLatin1(kApplicationIdentifier));
        if (!guard.Start(arguments)) {
            if (mode == StartMode::Gui) {
                std::fputs("Previous instance detected", stdout);
                std::fflush(stdout);
                return 0;
            }
            std::fputs("Previous instance detected\n", stderr);
            return kExitConsoleInstanceRuns;
        }
        // SIGINT and SIGTERM end the event loop (the GUI closes its window instead).
        HandleTerminationSignals([] { QCoreApplication::quit(); });
        ConfigureLogging();
        CrashLogger::Init();
        ApplicationLog().info("\n\n" + Branding::GetApplicationName().toStdString() + "\n\n");
        result = RunModes(app, arguments);
        // The machines are closed: a settings save that failed gets one more attempt.
        RetryFailedSettingsSaves();
    } catch (const std::exception& e) {
        ApplicationLog().error(std::string("Runtime error. Typename:  ") + typeid(e).name() + " What: " + e.what());
        std::fprintf(stderr, "zelkgui: %s\n", e.what());
        return kExitException;
    } catch (...) {
        ApplicationLog().error("Unknown Major Critical Error");
        std::fputs("zelkgui: unknown error\n", stderr);
        return kExitException;
    }
    return result;
}
