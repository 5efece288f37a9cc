#pragma once
// The connection dialog: the road from the user, or from the automatic connector, to connected
// heads and to recordings. Tabs: the sonar list (management view), the connection state of every
// head, the recorded sessions of the playback area, the head's log, its info text and the
// versions. It follows every connection status of the
// facade, asks what to do about mismatching firmware, updates heads one by one and closes once
// a connection it started is up cleanly. A window without title bar, moved by dragging.
// GUI thread only; it reaches the heads only through the facade. Log category
// "ConnectionDialog".

#include "Dialogs/ConnectionDialog/ConnectionId.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "Dialogs/ConnectionDialog/FirmwareUpdater.h"
#include "facade/api/VeduruHints.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class AutoConnector;
class ConnectionStatus;
class EventFilter;
class QEvent;
class QHBoxLayout;
class QItemSelectionModel;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QShortcut;
class QTabWidget;
class QVBoxLayout;
class RecordedSessionsModel;

namespace zelk_gui_facade {

class ConnectionStateLines;
class LogWidget;
class VersionWidget;
class Veduru;
struct GUIProtege;

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    // The answer to incompatible firmware.
    enum Mode : int { ModeAsk = 0, ModeUpdate = 1, ModeConnectAnyway = 2 };
    enum FirmwareAction : int { NoAction = 0, Updating = 1, ConnectedAnyway = 2 };

    // One row per head the facade holds.
    struct Widgets {
        Widgets() = default;
        Widgets(const Widgets&) = delete;
        Widgets& operator=(const Widgets&) = delete;
        // Deletes the widgets in reverse order, which takes them out of the dialog's layouts.
        ~Widgets();
        void Update(const std::shared_ptr<ConnectionStatus>& status);

        std::shared_ptr<const CD::Id> id;
        ConnectionStateLines* stateLines = nullptr;
        LogWidget* sonarLog = nullptr;
        LogWidget* infoLog = nullptr;
        VersionWidget* versionWidget = nullptr;
        int firmwareAction = NoAction;
        bool needsUpdate = true;
    };

    explicit ConnectionDialog(QWidget* parent = nullptr);
    ~ConnectionDialog() override;

    // Keeps a weak reference; called once by the main window.
    void SetVeduru(const std::shared_ptr<Veduru>& veduru);

    // For the owner and the checks of its state.
    int GetMode() const { return m_mode; }
    bool IsAutoClose() const { return m_autoClose.load(); }
    bool HasAutoConnector() const { return m_autoConnector != nullptr; }
    const std::vector<std::shared_ptr<Widgets>>& GetRows() const { return m_rows; }
    ConnectionManagementView* GetManagementView() const { return m_managementView; }
    FirmwareUpdater* GetFirmwareUpdater() const { return m_firmwareUpdater; }
    // The playback tab's session list.
    QListView* GetSessionsView() const { return m_sessionsView; }

public slots:
    void _ConnectSonars(std::shared_ptr<ConnectionRequest> request);
    void _OnNextSonarUpdate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _BuildForm();
    void _OnVeduruChanged(VeduruHint hint);
    void _UpdateSonars();
    void _AddSonar(const CD::Id& id, bool needsUpdate);
    void _OnSonarStatus(const CD::Id& id, const std::shared_ptr<ConnectionStatus>& status, const GUIProtege& protege);
    void _RemoveStaleSonars();
    std::shared_ptr<Widgets> _FindRow(const CD::Id& id) const;
    void _OnRequestConnection(std::shared_ptr<ConnectionRequest> request);
    void _OnDisconnectSonars();
    void _OnEscape();
    void _ConnectAnyway(const std::shared_ptr<Widgets>& row);
    void _OnConnectAnyway();
    void _OnPerformUpdate();
    bool _UpdateFirmware(const std::shared_ptr<Widgets>& row, bool forced);
    void _OnUpgradeRequested(std::shared_ptr<const CD::Id> id);
    void _OnRetrieveLogs();
    void _OnSystemLog();
    void _OnClose();
    void _OnTabBarClicked(int index);
    void _OnFinished();
    void _UpdateDetection(QWidget* tab);
    void _ShowConnectionState();
    void _ShowConnectionTab();
    void _BringToFront();
    void _OnShowRequested();
    // The playback tab.
    void _BuildPlaybackTab();
    void _SetUpPlaybackBrowser();
    void _OpenPlaybackSession(const QModelIndex& index);
    bool _OnPlaybackListEvent(QEvent* event);
    void _BrowsePlaybackFiles();
    // Veduru::OpenRecording; an exception counts as a failure and is shown in a warning box.
    bool _OpenRecording(Veduru& veduru, const QString& path);

    int m_mode = ModeAsk;
    std::weak_ptr<Veduru> m_veduru;
    AutoConnector* m_autoConnector = nullptr;
    QShortcut* m_escape = nullptr;
    std::vector<std::shared_ptr<Widgets>> m_rows;
    std::deque<std::shared_ptr<Widgets>> m_updateQueue;
    QPointer<FirmwareUpdater> m_firmwareUpdater;
    bool m_updaterWantsDiscovery = false;  // a restarted head is awaited in discovery
    QPointer<ConnectionManagementView> m_managementView;
    QPoint m_lastMousePosition;
    std::atomic<bool> m_autoClose{false};

    // The form.
    QVBoxLayout* m_verticalLayout = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_tabConnectionDialog = nullptr;
    QVBoxLayout* m_managementViewLayout = nullptr;
    QWidget* m_tabConnectionState = nullptr;
    QVBoxLayout* m_stateLinesLayout = nullptr;
    QHBoxLayout* m_incompatibleFWLayout = nullptr;
    QPushButton* m_performUpdateButton = nullptr;
    QPushButton* m_connectAnywayButton = nullptr;
    QWidget* m_tabPlaybackBrowser = nullptr;
    QVBoxLayout* m_playbackListLayout = nullptr;
    QLabel* m_selectRecordingLabel = nullptr;
    QPushButton* m_playbackOpenButton = nullptr;
    RecordedSessionsModel* m_sessionsModel = nullptr;
    QListView* m_sessionsView = nullptr;
    QPointer<QItemSelectionModel> m_sessionsSelection;
    EventFilter* m_sessionsFilter = nullptr;
    QWidget* m_tabKestroLog = nullptr;
    QVBoxLayout* m_logLayout = nullptr;
    QPushButton* m_retrieveLogsButton1 = nullptr;
    QPushButton* m_systemLogButton = nullptr;
    QWidget* m_tabInfoLog = nullptr;
    QVBoxLayout* m_infoLayout = nullptr;
    QPushButton* m_retrieveLogsButton2 = nullptr;
    QWidget* m_tabVersion = nullptr;
    QVBoxLayout* m_versionLayout = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}  // namespace zelk_gui_facade
