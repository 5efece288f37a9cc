#include "app/MainWindow.h"

#include "BottomPanelControls/BottomPanel.h"
#include "CustomControls/DockWidget.h"
#include "CustomControls/EventFilter.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "CustomControls/ExitDialog.h"
#include "RecordedSession/RecordingInfo.h"
#include "SettingsPanelControls/SidePanel.h"
#include "app/GuiCreators.h"
#include "app/KeyShortcutHandler.h"
#include "app/MultiSonarView.h"
#include "app/NoticeArea.h"
#include "app/playback/ChooseRecordedSession.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "services/SettingsStore.h"
#include "services/static/Branding.h"
#include "views/TimeTracePanel.h"


#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& MainWindowLog() { return log4cpp::Category::getInstance("MainWindow"); }

const char kGeometryKey[] = "main_window_geometry";
const char kStateKey[] = "main_window_state";

}  // namespace

QStringList MainWindow::DefaultArguments() { return QCoreApplication::arguments(); }

MainWindow::MainWindow(QWidget* parent, const QStringList& arguments) : QMainWindow(parent)
{
    m_connectionDialog = new ConnectionDialog(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::_OnAboutToQuit);
    _SetupUi();
    _CreateCentralWidget();
    RegisterGuiCreators();
    _CreateDocks();
    _CreateVeduru();
    _HandleOpenRecordingArgument(arguments);
    _RestoreGeometry();
}

MainWindow::~MainWindow() { m_veduru.reset(); }

MultiSonarView* MainWindow::GetSonarViewLayout() const { return m_sonarViewLayout; }

TimeTracePanel* MainWindow::GetTimeTracePanel() const { return m_timeTracePanel; }

void MainWindow::_SetupUi()
{
    setObjectName(QStringLiteral("MainWindow"));
    // The smallest window that still holds the settings dock, the time trace (narrowed), the view
    // with its overlay and notices, and the bottom bar side by side, every text whole; with a
    // window manager's frame it fits a 1280 x 720 screen.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void MainWindow::_CreateCentralWidget()
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sonarViewLayout = new MultiSonarView();
    // The notices stack beside the view, never over it.
    auto* viewRow = new QHBoxLayout();
    viewRow->setSpacing(0);
    viewRow->setContentsMargins(0, 0, 0, 0);
    viewRow->addWidget(m_sonarViewLayout, 1);
    m_noticeArea = new NoticeArea();
    viewRow->addWidget(m_noticeArea, 0);
    SetWindowNoticeArea(m_noticeArea);
    layout->addLayout(viewRow, 1);
    auto* bottom = new BottomPanel(this);
    m_bottomPanel = bottom;
    layout->addWidget(bottom, 0);
    auto* central = new QWidget(this);
    central->setLayout(layout);
    setCentralWidget(central);
    setWindowIcon(QIcon(Branding::GetLargeIcon()));
    setWindowTitle(Branding::GetFullApplicationName());
}

void MainWindow::_CreateDocks()
{
    auto* side = new SidePanel(this);
    m_sidePanel = side;
    // The dock's width follows the page in focus; its height scrolls.
    connect(side, &SidePanel::PageWidthChanged, this, [this] { _FitSettingsDock(); });
    side->setContentsMargins(0, 0, 0, 0);
    QDockWidget* settings = CreateDockWidget(QStringLiteral("Sonar Settings"), this, kSettingsDockWidth);
    m_settingsDock = settings;
    settings->setObjectName(QStringLiteral("SettingsDock"));
    // The pages are taller than most screens: the dock scrolls them vertically.
    auto* scroll = new QScrollArea(settings);
    scroll->setObjectName(QStringLiteral("SettingsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(false);
    scroll->setWidget(side);
    settings->setWidget(scroll);
    settings->adjustSize();
    settings->hide();
    addDockWidget(Qt::LeftDockWidgetArea, settings, Qt::Horizontal);

    auto* panel = new TimeTracePanel(this);
    m_timeTracePanel = panel;
    panel->setContentsMargins(0, 0, 0, 0);
    // Narrow enough beside the settings and the view on a 1280 x 720 screen.
    panel->setMinimumWidth(kTimeTraceMinimumWidth);
    QDockWidget* dock = CreateDockWidget(QStringLiteral("Time Trace"), this, 4096);
    m_timeTraceDock = dock;
    dock->setWidget(panel);
    dock->adjustSize();
    dock->hide();
    dock->setObjectName(QStringLiteral("TimeTraceDock"));
    connect(dock, &QDockWidget::visibilityChanged, panel, &TimeTracePanel::SetTimeTraceEnabled);
    connect(dock, &QDockWidget::visibilityChanged, this, [this] { _FitTimeTraceDock(); });
    // Dragged wider, the trace stops where the view keeps its floor.
    dock->installEventFilter(new EventFilter(
        [this](QObject*, QEvent* event) {
            if (event->type() == QEvent::Resize)
                _FitTimeTraceDock();
            return false;
        },
        dock));
    addDockWidget(Qt::LeftDockWidgetArea, dock, Qt::Horizontal);
}

void MainWindow::_CreateVeduru()
{
    m_veduru = std::make_shared<Veduru>();
    if (m_sidePanel)
        m_sidePanel->SetVeduru(m_veduru);
    if (m_timeTracePanel)
        m_timeTracePanel->SetVeduru(m_veduru);
    if (auto* bottom = qobject_cast<BottomPanel*>(m_bottomPanel.data()))
        bottom->SetVeduru(m_veduru);
    m_sonarViewLayout->SetVeduru(m_veduru);
    if (auto* dialog = qobject_cast<ConnectionDialog*>(m_connectionDialog.data()))
        dialog->SetVeduru(m_veduru);
    _UpdateWindowTitle();
    connect(m_veduru.get(), &IVeduruSignals::VeduruChanged, this, [this](VeduruHint hint) {
        if (hint.Has(1))
            _UpdateWindowTitle();
        if (hint.Has(VeduruHint::OpenRecordingRequested))
            _OpenRecordingRequested();
    });

    const std::weak_ptr<Veduru> weak = m_veduru;
    installEventFilter(new EventFilter(
        [weak](QObject*, QEvent* event) {
            if (event->type() != QEvent::KeyPress)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_O || !(key->modifiers() & Qt::ControlModifier))
                return false;
            // Ctrl+Shift+O before Ctrl+O, which takes any modifiers beside Control.
            const bool chooseSession = key->modifiers() & Qt::ShiftModifier;
            if (const auto veduru = weak.lock()) {
                if (chooseSession)
                    veduru->RequestOpenRecording();
                else
                    veduru->ShowConnectionDialog();
            }
            return true;
        },
        this));
    installEventFilter(new KeyShortcutHandler(m_veduru, this));

    // The dialog opens, or the automatic connection starts, once the event loop runs; a recording
    // opened from the command line stays in view, the dialog comes when asked for.
    QTimer::singleShot(0, this, [this, weak] {
        if (m_recordingOpenedAtStart)
            return;
        if (const auto veduru = weak.lock())
            veduru->RequestConnectionDialog();
    });
}

void MainWindow::_HandleOpenRecordingArgument(const QStringList& arguments)
{
    const int at = arguments.indexOf(QStringLiteral("-OpenRecording"));
    if (at < 0 || at + 1 >= arguments.size() || !m_veduru)
        return;
    const QString path = arguments.at(at + 1);
    const QString reason = _OpenRecording(path);
    if (reason.isEmpty()) {
        m_recordingOpenedAtStart = true;
        return;
    }
    MainWindowLog().error("Could not open the recording %s: %s", path.toStdString().c_str(), reason.toStdString().c_str());
    // Without a screen a person could look at, a message box would wait for ever: say it on
    // stderr and end the start.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        std::fprintf(stderr, "zelkgui: %s\n", reason.toLocal8Bit().constData());
        m_startupExitCode = kOpenRecordingFailedExitCode;
        return;
    }
    // The window starts without the recording.
    _ShowOpenRecordingError(reason);
}

QString MainWindow::_OpenRecording(const QString& path)
{
    return m_veduru->OpenRecordingOrSayWhy(path);
}

void MainWindow::_ShowOpenRecordingError(const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, tr("Error opening file"), reason, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("OpenRecordingError"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::_OpenRecordingRequested()
{
    if (!m_veduru)
        return;
    QString path, reason;
    try {
        path = ChooseRecordedSession();
    } catch (const std::exception& e) {
        reason = tr("The recorded sessions could not be listed: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    if (reason.isEmpty() && path.isEmpty())
        return;
    // The facade may have gone while the chooser ran (the application quit).
    if (reason.isEmpty() && m_veduru)
        reason = _OpenRecording(path);
    if (reason.isEmpty())
        return;
    MainWindowLog().error("Could not open the recording %s: %s", path.toStdString().c_str(), reason.toStdString().c_str());
    _ShowOpenRecordingError(reason);
}

void MainWindow::_RestoreGeometry()
{
    const QString group = QString::fromLatin1(kSettingsGroup);
    const QVariant geometry = ReadSetting(group, QString::fromLatin1(kGeometryKey));
    if (!geometry.isValid() || !restoreGeometry(geometry.toByteArray())) {
        MainWindowLog().error("Main Window Geometry for key: %s is Invalid", kSettingsGroup);
        _ShowMaximised();
        return;
    }
    // Qt keeps room for a title bar above a restored window; without a window manager there is
    // none, nothing moves the window back, and its bottom would lie below the screen: move it in.
    const QScreen* screen = QGuiApplication::screenAt(this->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        QRect fitted = this->geometry();
        // Stored on a larger screen: shrunk to this one (not below the window's minimum).
        fitted.setSize(fitted.size().boundedTo(available.size()).expandedTo(minimumSize()));
        fitted.moveLeft(std::max(available.left(), std::min(fitted.left(), available.right() + 1 - fitted.width())));
        fitted.moveTop(std::max(available.top(), std::min(fitted.top(), available.bottom() + 1 - fitted.height())));
        if (fitted != this->geometry())
            setGeometry(fitted);
    }
    const QVariant state = ReadSetting(group, QString::fromLatin1(kStateKey));
    if (!state.isValid() || !restoreState(state.toByteArray(), 0)) {
        MainWindowLog().error("Main Window State for key: %s is Invalid", kSettingsGroup);
        _ShowMaximised();
    }
    // The stored state keeps where the docks were, not whether the source in focus shows them.
    if (m_timeTraceDock && m_veduru)
        m_timeTraceDock->setVisible(m_veduru->GetCurrentProtege().showTimeTraceDock);
    if (m_settingsDock && m_veduru)
        m_settingsDock->setVisible(m_veduru->GetCurrentProtege().showSettingsDock);
}

void MainWindow::_ShowMaximised()
{
    // Without a window manager the state alone leaves the window at its minimum size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::_SaveGeometry()
{
    const QString group = QString::fromLatin1(kSettingsGroup);
    WriteSetting(group, QString::fromLatin1(kStateKey), saveState(0));
    WriteSetting(group, QString::fromLatin1(kGeometryKey), saveGeometry());
}

void MainWindow::_FitSettingsDock()
{
    if (!m_sidePanel || !m_settingsDock)
        return;
    // The dock takes the width of the page in focus, with room for the scroll bar beside it.
    int bar = 0;
    if (auto* scroll = qobject_cast<QScrollArea*>(m_settingsDock->widget()))
        bar = scroll->verticalScrollBar()->sizeHint().width();
    m_sidePanel->FitToPage();
    const int width = m_sidePanel->width() + bar;
    m_settingsDock->setMinimumWidth(width);
    m_settingsDock->setMaximumWidth(width);
    _FitTimeTraceDock();
}

void MainWindow::_FitTimeTraceDock()
{
    // On a small screen the time trace takes what the settings and the view with its bars leave;
    // the docks are resized once the current layout pass is done.
    QTimer::singleShot(0, this, [this] {
        if (!m_timeTraceDock || !m_timeTraceDock->isVisible())
            return;
        const bool settingsShown = m_settingsDock && m_settingsDock->isVisible();
        const int settings = settingsShown ? m_settingsDock->width() : 0;
        // Each shown dock has a separator beside it.
        const int separators = (settingsShown ? 2 : 1) *
                               style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
        const int room = std::max(kTimeTraceMinimumWidth, width() - settings - separators - kCentralMinimumWidth);
        if (m_timeTraceDock->width() > room)
            resizeDocks({m_timeTraceDock}, {room}, Qt::Horizontal);
    });
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    _FitTimeTraceDock();
}

void MainWindow::_UpdateWindowTitle()
{
    _FitSettingsDock();
    if (!m_veduru)
        return;
    const GUIProtege protege = m_veduru->GetCurrentProtege();
    if (m_settingsDock)
        m_settingsDock->setVisible(protege.showSettingsDock);
    if (m_timeTraceDock)
        m_timeTraceDock->setVisible(protege.showTimeTraceDock);
    const QString name = Branding::GetFullApplicationName();
    switch (int(protege.mode)) {
    case Bathy:
        setWindowTitle(QStringLiteral("%1 %2").arg(name, Branding::GetBathymetricModeTitle()));
        break;
    case FWD:
        setWindowTitle(QStringLiteral("%1 - FLS Mode").arg(name));
        break;
    case Playback: {
        QString folder;
        if (const auto playback = m_veduru->GetPlayback())
            folder = QDir::toNativeSeparators(playback->GetPlaybackInfo().folderPath);
        setWindowTitle(QStringLiteral("%1 - Playback: %2").arg(name, folder));
        break;
    }
    default:
        MainWindowLog().error("Unknown SonarType .. cannot choose window title");
        setWindowTitle(name);
        break;
    }
}

void MainWindow::_OnAboutToQuit()
{
    _SaveGeometry();
    m_veduru.reset();
    QCoreApplication::processEvents();
}

bool MainWindow::_ConfirmStopRecording()
{
    QMessageBox box(QMessageBox::Question, Branding::GetFullApplicationName(),
                    tr("Recording is running. Stop the recording and exit?"), QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("StopRecordingQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MainWindow::_ConfirmExitDuringFirmwareUpdate()
{
    QMessageBox box(QMessageBox::Warning, Branding::GetFullApplicationName(),
                    tr("A firmware update is running. Leaving now may leave the sonar without working firmware. "
                       "Exit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("FirmwareUpdateQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (auto* dialog = qobject_cast<ConnectionDialog*>(m_connectionDialog.data())) {
        const FirmwareUpdater* updater = dialog->GetFirmwareUpdater();
        if (updater && updater->IsActive() && !_ConfirmExitDuringFirmwareUpdate()) {
            event->ignore();
            return;
        }
    }
    if (!m_veduru) {
        event->accept();
        return;
    }
    // Every live protege counts, selected or not, bathymetric or forward-looking.
    LiveRecordingActivity activity = m_veduru->GetLiveRecordingActivity();
    if (!activity.insLogging && !activity.recording && !(activity.delayedHeaveSecondsLeft > 0.0)) {
        event->accept();
        return;
    }
    // Nothing is stopped unasked: No keeps the recording and the window.
    if (activity.recording) {
        if (!_ConfirmStopRecording()) {
            event->ignore();
            return;
        }
        m_veduru->StopAllRecordings();
        activity = m_veduru->GetLiveRecordingActivity();
        if (!activity.insLogging && !(activity.delayedHeaveSecondsLeft > 0.0)) {
            event->accept();
            return;
        }
    }
    ExitDialog dialog(activity.insLogging, activity.delayedHeaveSecondsLeft, this);
    if (dialog.exec() == QDialog::Accepted)
        event->accept();
    else
        event->ignore();
}

}  // namespace zelk_gui_facade

#include "moc_MainWindow.cpp"
