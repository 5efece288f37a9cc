#pragma once
// The one top-level window of the GUI mode: the sonar view layout above the bottom control bar,
// the "Time Trace" dock, the connection dialog, and the one facade of the program run, which it
// hands to every part and drops when the application is about to quit. It follows the source in focus with its
// title, remembers its geometry, and asks before closing while data collection goes on.
// GUI thread only.

#include "SettingsPanelControls/SidePanel.h"
#include "app/NoticeArea.h"

#include <QDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace zelk_gui_facade {

class MultiSonarView;

class TimeTracePanel;
class Veduru;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the command line ("-OpenRecording <session folder>").
    explicit MainWindow(QWidget* parent = nullptr, const QStringList& arguments = DefaultArguments());
    ~MainWindow() override;

    static QStringList DefaultArguments();

    // Not 0 when the start must end at once: "-OpenRecording" failed without a screen to say so
    // on (the reason went to stderr).
    int StartupExitCode() const { return m_startupExitCode; }
    static constexpr int kOpenRecordingFailedExitCode = 255;
    // With a window manager's frame the smallest window fits a 1280 x 720 screen.
    static constexpr int kMinimumWidth = 1264;
    static constexpr int kMinimumHeight = 672;
    // The view with its bars keeps this width beside the docks; the time trace narrows for it,
    // down to its own smallest width.
    static constexpr int kCentralMinimumWidth = 760;
    static constexpr int kTimeTraceMinimumWidth = 220;

    // The settings group of the geometry and state.
    static constexpr const char* kSettingsGroup = "N7";

    std::shared_ptr<Veduru> GetVeduru() const { return m_veduru; }
    MultiSonarView* GetSonarViewLayout() const;
    // The connection dialog and the bottom control bar (null in a build without them).
    QDialog* GetConnectionDialog() const { return m_connectionDialog; }
    QWidget* GetBottomPanel() const { return m_bottomPanel; }
    // The "Sonar Settings" dock and the side panel in it.
    QDockWidget* GetSettingsDock() const { return m_settingsDock; }
    SidePanel* GetSidePanel() const { return m_sidePanel; }
    static constexpr int kSettingsDockWidth = 230;
    // The "Time Trace" dock and its panel.
    QDockWidget* GetTimeTraceDock() const { return m_timeTraceDock; }
    TimeTracePanel* GetTimeTracePanel() const;
    // The window's one notice area, beside the sonar view.
    NoticeArea* GetNoticeArea() const { return m_noticeArea; }

private slots:
    // Saves the geometry and drops the facade (the application's aboutToQuit).
    void _OnAboutToQuit();
    // The facade's open-recording request: the user picks a recorded session, which opens; a
    // failure is shown in a box.
    void _OpenRecordingRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _SetupUi();
    void _CreateCentralWidget();
    void _CreateDocks();
    void _CreateVeduru();
    void _HandleOpenRecordingArgument(const QStringList& arguments);
    // Opens the recording; empty when it opened, otherwise the reason for the user.
    QString _OpenRecording(const QString& path);
    void _ShowOpenRecordingError(const QString& reason);
    void _RestoreGeometry();
    void _ShowMaximised();
    void _SaveGeometry();
    void _UpdateWindowTitle();
    // Fixes the settings dock's width to the side panel's.
    void _FitSettingsDock();
    void _FitTimeTraceDock();
    // Asks whether to stop the running recording; true when the user agrees.
    bool _ConfirmStopRecording();
    // Asked while the connection dialog uploads firmware or waits for the head's reboot.
    bool _ConfirmExitDuringFirmwareUpdate();

    int m_startupExitCode = 0;
    bool m_recordingOpenedAtStart = false;  // by -OpenRecording
    QPointer<MultiSonarView> m_sonarViewLayout;
    QPointer<QWidget> m_bottomPanel;
    QPointer<QDialog> m_connectionDialog;
    QPointer<QDockWidget> m_settingsDock;
    QPointer<SidePanel> m_sidePanel;
    QPointer<QDockWidget> m_timeTraceDock;
    QPointer<TimeTracePanel> m_timeTracePanel;
    QPointer<NoticeArea> m_noticeArea;
    std::shared_ptr<Veduru> m_veduru;
};

}  // namespace zelk_gui_facade
