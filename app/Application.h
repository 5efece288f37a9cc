#pragma once
// The program's entry: prepares the process, makes sure one instance runs, sets up logging and
// runs one mode chosen by the command line: "-headless <settings_sonarid_<id>.ini>", "-pardo_process
// <recording> [-grid_size <metres>]", or the main window. Main thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The exit codes apart from the modes' own results.
constexpr int kExitNoDisplay = 2;           // GUI mode without a display
constexpr int kExitConsoleInstanceRuns = 2;  // a console mode while an instance runs
constexpr int kExitException = 1;           // an exception reached the entry point

// What the command line asks for.
enum class StartMode { Gui, Headless, PardoProcess };
StartMode ChooseStartMode(const QStringList& arguments);

// True when a GUI could open a window: QT_QPA_PLATFORM is set, or DISPLAY or WAYLAND_DISPLAY.
bool HasDisplay();

int RunZelkGui(int argc, char** argv);

// Calls the handler on the main thread's event loop for SIGINT and SIGTERM (one handler, the
// newest installed). Needs a running Qt application.
void HandleTerminationSignals(std::function<void()> handler);

// The GUI's answer to SIGINT and SIGTERM: closes the window as the user would (it may still ask
// or refuse); once it has closed, or without a window, ends the event loop.
void CloseForTerminationSignal(QWidget* window);

// Shows the facade's notices: never-show-again ones in their dialog, others in a message box.
void InstallGuiNoticeHandler();
