#include "Dialogs/ConnectionDialog/ConnectionDialog.h"

#include "CustomControls/EventFilter.h"
#include "CustomControls/StyleSheets.h"
#include "Dialogs/ConnectionDialog/AutoConnector.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"
#include "Dialogs/ConnectionDialog/FirmwareUpdater.h"
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "Dialogs/ConnectionDialog/VersionWidget.h"
#include "Engine/ConnectionStatus.h"
#include "RecordingSessionSettings/RecordedSessionsModel.h"
#include "facade/BathyVeduru.h"
#include "facade/FWDVeduru.h"
#include "facade/Veduru.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/static/Branding.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <exception>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& ConnectionDialogLog() { return log4cpp::Category::getInstance("ConnectionDialog"); }

QString Tr(const char* text) { return QApplication::translate("ConnectionDialog", text); }

bool ControlConnected(const ConnectionStatus& status)
{
    return status.control.state == SocketState::Connected && status.control.event == SocketState::Connected;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(Tr(text));
    return button;
}

// The playback area: "playback_area" of the GUI store, the recording area when absent.
QString PlaybackArea()
{
    const SettingsPtr settings = OpenGuiSettings();
    return settings->value(QStringLiteral("playback_area"), GetRecordingArea()).toString();
}

QSpacerItem* HorizontalSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

QVBoxLayout* MakeBox(const char* name)
{
    auto* box = new QVBoxLayout;
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A box of per-head widgets inside a scroll area of the tab: however many heads, the tab keeps
// its height and every line stays reachable.
// top: the widgets keep their heights at the top of the area; else they share its height.
void AddScrolled(QVBoxLayout* tabLayout, QVBoxLayout* box, const char* name, bool top)
{
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // On the dialog's dark pane, not the platform's light base.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#%1Contents{background-color: #333333;}")
                            .arg(QString::fromLatin1(name)));
    auto* contents = new QWidget;
    contents->setObjectName(QString::fromLatin1(name) + QStringLiteral("Contents"));
    auto* inner = new QVBoxLayout(contents);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(box, 1);
    if (top) inner->addStretch(1);
    area->setWidget(contents);
    tabLayout->addWidget(area, 1);
}

QWidget* MakeTab(const char* name)
{
    auto* tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(name));
    return tab;
}

template <typename T>
void DeleteSoon(T*& widget)
{
    if (!widget) return;
    // A row may go while one of its widgets is emitting (an upgrade request): hide it now and
    // let the event loop delete it, which takes it out of its layout.
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

}  // namespace

// ---- rows

ConnectionDialog::Widgets::~Widgets()
{
    DeleteSoon(versionWidget);
    DeleteSoon(infoLog);
    DeleteSoon(sonarLog);
    DeleteSoon(stateLines);
}

void ConnectionDialog::Widgets::Update(const std::shared_ptr<ConnectionStatus>& status)
{
    if (!status) return;
    stateLines->Update(status);
    versionWidget->SetConnectionStatus(status);
    if (status->sonarLog) {
        sonarLog->SetLog(status->sonarLog->text);
        infoLog->SetLog(status->sonarLog->info);
    }
}

// ---- construction

ConnectionDialog::ConnectionDialog(QWidget* parent) : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    m_autoConnector = new AutoConnector;
    m_firmwareUpdater = new FirmwareUpdater(this);
    m_managementView = new ConnectionManagementView;
    _BuildForm();
    setStyleSheet(StyleSheets::TabDialogStyle() + QStringLiteral("#closeButton { min-width: 100px; }"));
    // Wide enough for every tab without scroll arrows and for the headers of the sonar list, in
    // the fonts the style sheet gives.
    ensurePolished();
    m_managementView->FitListToHeaders();
    const QMargins margins = m_verticalLayout->contentsMargins();
    const int tabsWidth = std::max(m_tabWidget->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8,
                                   minimumSizeHint().width());
    setMinimumWidth(tabsWidth);
    resize(std::max(width(), tabsWidth), height());
    m_performUpdateButton->hide();
    m_connectAnywayButton->hide();

    // A result that comes after the connector is gone (a request of the user came first) is stale.
    connect(m_autoConnector, &AutoConnector::AutoConnect, this,
            [this](std::shared_ptr<ConnectionRequest> request) {
                if (m_autoConnector) _ConnectSonars(std::move(request));
            },
            Qt::QueuedConnection);
    connect(m_managementView, &ConnectionManagementView::RequestConnection, this,
            [this](std::shared_ptr<ConnectionRequest> request) { _OnRequestConnection(std::move(request)); });
    connect(m_managementView, &ConnectionManagementView::DisconnectSonars, this, [this] { _OnDisconnectSonars(); });
    connect(m_firmwareUpdater, &FirmwareUpdater::UpdateFinished, this, &ConnectionDialog::_OnNextSonarUpdate);
    connect(m_managementView, &ConnectionManagementView::SonarFound, m_firmwareUpdater, &FirmwareUpdater::OnSonarFound);
    connect(m_firmwareUpdater, &FirmwareUpdater::DiscoveryWanted, this, [this](bool wanted) {
        m_updaterWantsDiscovery = wanted;
        if (!m_managementView) return;
        if (wanted) {
            if (!m_managementView->IsDetecting()) m_managementView->StartSonarDetection();
        } else if (!isVisible() || m_tabWidget->currentWidget() != m_tabConnectionDialog) {
            m_managementView->StopSonarDetection();
        }
    });
    connect(m_tabWidget->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) { _OnTabBarClicked(index); });
    connect(this, &QDialog::finished, this, [this] { _OnFinished(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { _OnClose(); });
    connect(m_performUpdateButton, &QPushButton::clicked, this, [this] { _OnPerformUpdate(); });
    connect(m_connectAnywayButton, &QPushButton::clicked, this, [this] { _OnConnectAnyway(); });
    connect(m_retrieveLogsButton1, &QPushButton::clicked, this, [this] { _OnRetrieveLogs(); });
    connect(m_retrieveLogsButton2, &QPushButton::clicked, this, [this] { _OnRetrieveLogs(); });
    connect(m_systemLogButton, &QPushButton::clicked, this, [this] { _OnSystemLog(); });
    m_managementViewLayout->addWidget(m_managementView);
    _SetUpPlaybackBrowser();
    _WatchUserChanges();
}

ConnectionDialog::~ConnectionDialog()
{
    if (m_autoConnector) {
        m_autoConnector->StopThread();
        delete m_autoConnector;
        m_autoConnector = nullptr;
    }
    m_updateQueue.clear();
    m_rows.clear();
}

void ConnectionDialog::_BuildForm()
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ConnectionDialog"));
    setWindowTitle(Tr("Sonar Connection"));
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    // Within a 1280 x 720 screen with a window manager's frame: the per-head pages scroll.
    resize(600, 620);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(QFont(QStringLiteral("Segoe UI"), 11));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_tabWidget->setMinimumSize(0, 0);
    m_tabWidget->setMaximumSize(16777215, 16777215);
    m_tabWidget->setFont(QFont(QStringLiteral("Segoe UI"), 10));

    // Known sonars.
    m_tabConnectionDialog = MakeTab("tabConnectionDialog");
    m_tabConnectionDialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* verticalLayout2 = new QVBoxLayout(m_tabConnectionDialog);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    m_managementViewLayout = MakeBox("managementViewLayout");
    verticalLayout2->addLayout(m_managementViewLayout);
    m_tabWidget->addTab(m_tabConnectionDialog, Tr("Connection Dialog"));

    // Connection state.
    m_tabConnectionState = MakeTab("tabConnectionState");
    auto* verticalLayout3 = new QVBoxLayout(m_tabConnectionState);
    verticalLayout3->setObjectName(QStringLiteral("verticalLayout_3"));
    const QMargins margins = verticalLayout3->contentsMargins();
    verticalLayout3->setContentsMargins(margins.left(), margins.top(), 11, margins.bottom());
    m_stateLinesLayout = MakeBox("stateLinesLayout");
    AddScrolled(verticalLayout3, m_stateLinesLayout, "stateLinesArea", true);
    m_incompatibleFWLayout = new QHBoxLayout;
    m_incompatibleFWLayout->setObjectName(QStringLiteral("incompatibleFWLayout"));
    m_incompatibleFWLayout->addItem(HorizontalSpacer());
    m_performUpdateButton = MakeButton(m_tabConnectionState, "performUpdateButton", "Perform Update");
    m_connectAnywayButton = MakeButton(m_tabConnectionState, "connectAnywayButton", "Connect Anyway");
    m_incompatibleFWLayout->addWidget(m_performUpdateButton);
    m_incompatibleFWLayout->addWidget(m_connectAnywayButton);
    verticalLayout3->addLayout(m_incompatibleFWLayout);
    m_tabWidget->addTab(m_tabConnectionState, Tr("Connection State"));

    _BuildPlaybackTab();

    // Sonar log.
    m_tabKestroLog = MakeTab("tabKestroLog");
    auto* verticalLayout4 = new QVBoxLayout(m_tabKestroLog);
    verticalLayout4->setObjectName(QStringLiteral("verticalLayout_4"));
    m_logLayout = MakeBox("logLayout");
    AddScrolled(verticalLayout4, m_logLayout, "logArea", false);
    auto* systemLogLayout = new QHBoxLayout;
    systemLogLayout->setObjectName(QStringLiteral("systemLogLayout"));
    m_retrieveLogsButton1 = MakeButton(m_tabKestroLog, "retrieveLogsButton_1", "Retrieve Logs");
    m_systemLogButton = MakeButton(m_tabKestroLog, "systemLogButton", "System Log");
    m_systemLogButton->setMinimumSize(0, 27);
    m_systemLogButton->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    systemLogLayout->addWidget(m_retrieveLogsButton1);
    systemLogLayout->addItem(HorizontalSpacer());
    systemLogLayout->addWidget(m_systemLogButton);
    verticalLayout4->addLayout(systemLogLayout);
    m_tabWidget->addTab(m_tabKestroLog, Tr("Log"));

    // Info text.
    m_tabInfoLog = MakeTab("tabInfoLog");
    auto* verticalLayout6 = new QVBoxLayout(m_tabInfoLog);
    verticalLayout6->setObjectName(QStringLiteral("verticalLayout_6"));
    m_infoLayout = MakeBox("infoLayout");
    AddScrolled(verticalLayout6, m_infoLayout, "infoArea", false);
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_retrieveLogsButton2 = MakeButton(m_tabInfoLog, "retrieveLogsButton_2", "Retrieve Logs");
    horizontalLayout->addWidget(m_retrieveLogsButton2);
    horizontalLayout->addItem(HorizontalSpacer());
    verticalLayout6->addLayout(horizontalLayout);
    m_tabWidget->addTab(m_tabInfoLog, Tr("Info"));

    // Versions.
    m_tabVersion = MakeTab("tabVersion");
    auto* verticalLayout8 = new QVBoxLayout(m_tabVersion);
    verticalLayout8->setObjectName(QStringLiteral("verticalLayout_8"));
    m_versionLayout = MakeBox("versionLayout");
    // A head's version text takes the tab's height: no empty band under a short box.
    AddScrolled(verticalLayout8, m_versionLayout, "versionArea", false);
    m_label = new QLabel(m_tabVersion);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_label->setWordWrap(false);
    m_label->setText(Tr("Warning: Upgrading the firmware closes the connection to the Sonar\nand proceeds to the "
                        "upgrade stage."));
    verticalLayout8->addWidget(m_label);
    m_tabWidget->addTab(m_tabVersion, Tr("Version"));

    m_verticalLayout->addWidget(m_tabWidget);
    auto* closeButtonLayout = new QHBoxLayout;
    closeButtonLayout->setObjectName(QStringLiteral("closeButtonLayout"));
    closeButtonLayout->setContentsMargins(3, 3, 3, 3);
    closeButtonLayout->addItem(HorizontalSpacer());
    m_closeButton = MakeButton(this, "closeButton", "Close");
    m_closeButton->setMinimumSize(108, 27);
    m_closeButton->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    m_closeButton->setDefault(true);
    closeButtonLayout->addWidget(m_closeButton);
    m_verticalLayout->addLayout(closeButtonLayout);

    m_tabWidget->setCurrentIndex(0);
}

void ConnectionDialog::_BuildPlaybackTab()
{
    m_tabPlaybackBrowser = MakeTab("tabPlaybackBrowser");
    auto* verticalLayout5 = new QVBoxLayout(m_tabPlaybackBrowser);
    verticalLayout5->setObjectName(QStringLiteral("verticalLayout_5"));
    auto* frame = new QFrame(m_tabPlaybackBrowser);
    frame->setObjectName(QStringLiteral("playbackListFrame"));
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* verticalLayout7 = new QVBoxLayout(frame);
    verticalLayout7->setObjectName(QStringLiteral("verticalLayout_7"));
    verticalLayout7->setContentsMargins(0, 0, 0, 0);
    m_playbackListLayout = MakeBox("playbackListLayout");
    m_playbackListLayout->setSpacing(7);
    m_selectRecordingLabel = new QLabel(frame);
    m_selectRecordingLabel->setObjectName(QStringLiteral("selectRecordingLabel"));
    m_selectRecordingLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_selectRecordingLabel->setWordWrap(false);
    // Light on the dialog's dark panel, as the state page's texts.
    m_selectRecordingLabel->setStyleSheet(QStringLiteral(" .QLabel{color:white;} "));
    m_selectRecordingLabel->setText(Tr("Double click to open a record or select many and press enter/return.\n"
                                       "Alternatively, use the browse button below."));
    m_playbackListLayout->addWidget(m_selectRecordingLabel, 0, Qt::AlignTop);
    verticalLayout7->addLayout(m_playbackListLayout);
    verticalLayout5->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("playbackButtonsLayout"));
    buttons->addItem(HorizontalSpacer());
    m_playbackOpenButton = MakeButton(m_tabPlaybackBrowser, "playbackOpenButton", "Browse...");
    m_playbackOpenButton->setDefault(true);
    buttons->addWidget(m_playbackOpenButton);
    verticalLayout5->addLayout(buttons);
    m_tabWidget->addTab(m_tabPlaybackBrowser, Tr("Playback"));
}

void ConnectionDialog::_SetUpPlaybackBrowser()
{
    m_sessionsModel = new RecordedSessionsModel(PlaybackArea(), this);
    m_sessionsView = new QListView(this);
    m_sessionsView->setObjectName(QStringLiteral("playbackSessionsView"));
    m_sessionsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sessionsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sessionsView->setModel(m_sessionsModel);
    m_sessionsFilter = new EventFilter([this](QObject*, QEvent* event) { return _OnPlaybackListEvent(event); },
                                       m_sessionsView);
    m_sessionsView->installEventFilter(m_sessionsFilter);
    connect(m_sessionsView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { _OpenPlaybackSession(index); });
    connect(m_playbackOpenButton, &QPushButton::clicked, this, [this] { _BrowsePlaybackFiles(); });
    m_sessionsSelection = m_sessionsView->selectionModel();
    m_playbackListLayout->addWidget(m_sessionsView);
}

void ConnectionDialog::SetVeduru(const std::shared_ptr<Veduru>& veduru)
{
    m_veduru = veduru;
    m_managementView->SetVeduru(veduru);
    _UpdateSonars();
    if (veduru)
        // The dialog as the context: the connection ends with whichever of the two goes first.
        connect(veduru.get(), &IVeduruSignals::VeduruChanged, this, [this](VeduruHint hint) { _OnVeduruChanged(hint); },
                Qt::DirectConnection);
}

// ---- facade changes

void ConnectionDialog::_OnVeduruChanged(VeduruHint hint)
{
    if (hint.Has(VeduruHint::ProtegesChanged)) _UpdateSonars();
    if (hint.Has(VeduruHint::ConnectionDialogRequested)) {
        if (!isVisible()) m_autoClose = false;
        _OnShowRequested();
    }
}

void ConnectionDialog::_UpdateSonars()
{
    const auto veduru = m_veduru.lock();
    if (!veduru) return;
    const std::vector<GUIProtege> proteges = veduru->GetProteges();
    for (QWidget* tab : {m_tabConnectionState, m_tabKestroLog, m_tabInfoLog, m_tabVersion})
        m_tabWidget->setTabEnabled(m_tabWidget->indexOf(tab), !proteges.empty());
    for (const GUIProtege& protege : proteges) {
        for (const GUIProtege::SonarEntry& entry : protege.sonars) {
            if (!entry.second) continue;
            const CD::Id id{protege.id, entry.first};
            const bool needsUpdate = !entry.second->FirmwareCompatible();
            if (const auto row = _FindRow(id))
                row->needsUpdate = needsUpdate;
            else
                _AddSonar(id, needsUpdate);
            _OnSonarStatus(id, entry.second, protege);
        }
    }
    _RemoveStaleSonars();
}

std::shared_ptr<ConnectionDialog::Widgets> ConnectionDialog::_FindRow(const CD::Id& id) const
{
    for (const auto& row : m_rows)
        if (*row->id == id) return row;
    return nullptr;
}

void ConnectionDialog::_AddSonar(const CD::Id& id, bool needsUpdate)
{
    auto row = std::make_shared<Widgets>();
    row->id = std::make_shared<const CD::Id>(id);
    row->stateLines = new ConnectionStateLines(m_tabConnectionState);
    row->sonarLog = new LogWidget(m_tabKestroLog);
    row->infoLog = new LogWidget(m_tabInfoLog);
    row->versionWidget = new VersionWidget(m_tabVersion, row->id);
    row->firmwareAction = NoAction;
    row->needsUpdate = needsUpdate;
    connect(row->versionWidget, &VersionWidget::UpdateFirmware, this,
            [this](std::shared_ptr<const CD::Id> upgraded) { _OnUpgradeRequested(std::move(upgraded)); });
    m_rows.push_back(row);
    m_stateLinesLayout->addWidget(row->stateLines);
    m_logLayout->addWidget(row->sonarLog);
    m_infoLayout->addWidget(row->infoLog);
    m_versionLayout->addWidget(row->versionWidget);
}

void ConnectionDialog::_OnSonarStatus(const CD::Id& id, const std::shared_ptr<ConnectionStatus>& status,
                                      const GUIProtege& protege)
{
    const auto row = _FindRow(id);
    if (!row || !status) return;
    const bool controlConnected = ControlConnected(*status);
    const int lineState = row->stateLines->GetState();

    if (status->control.event == SocketState::SocketError && lineState == ConnectionStateLines::Connected) {
        row->firmwareAction = NoAction;
        _ShowConnectionState();
    } else if (controlConnected && status->dspFirmware && status->fpgaFirmware && !status->FirmwareCompatible()) {
        switch (m_mode) {
        case ModeConnectAnyway: _ConnectAnyway(row); break;
        case ModeUpdate: _UpdateFirmware(row, false); break;
        default:
            m_performUpdateButton->show();
            m_connectAnywayButton->show();
            _BringToFront();
            break;
        }
    }

    bool clean = true;
    for (const GUIProtege::SonarEntry& entry : protege.sonars) {
        const ConnectionStatus* s = entry.second.get();
        if (!s || s->control.state != SocketState::Connected) {
            clean = false;
            break;
        }
        if (lineState == ConnectionStateLines::Connecting ||
            (s->control.event == SocketState::SocketError && lineState == ConnectionStateLines::Connected)) {
            clean = false;
            break;
        }
        if (!s->FirmwareCompatible()) {
            clean = false;
            break;
        }
        if (s->sonarLog && (LogContainsErrors(s->sonarLog->text) || s->sonarLog->requestedByUser)) {
            clean = false;
            break;
        }
    }
    // Once closed, later clean statuses neither log nor close again.
    if (clean && m_autoClose && isVisible()) {
        ConnectionDialogLog().info("Auto-close upon connection.");
        accept();
    }

    row->Update(status);
}

void ConnectionDialog::_RemoveStaleSonars()
{
    const auto veduru = m_veduru.lock();
    if (!veduru) return;
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [&](const std::shared_ptr<Widgets>& row) {
                                    const auto protege = veduru->GetProtege(row->id->protegeId);
                                    return !protege || !row->id->sonarInfo ||
                                           !protege->GetSonarStatus(*row->id->sonarInfo);
                                }),
                 m_rows.end());
}

// ---- connecting and disconnecting

void ConnectionDialog::_ConnectSonars(std::shared_ptr<ConnectionRequest> request)
{
    if (m_autoConnector) {
        // The connector lives on its own thread: stop that thread before deleting it here.
        m_autoConnector->StopThread();
        delete m_autoConnector;
        m_autoConnector = nullptr;
    }
    if (!request) {
        _OnShowRequested();
        return;
    }
    m_autoClose = true;
    m_managementView->SetDisconnectEnabled(true);
    delete m_escape;
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, [this] { _OnEscape(); });
    _ShowConnectionState();
    if (const auto veduru = m_veduru.lock()) veduru->Connect(request);
}

void ConnectionDialog::_OnRequestConnection(std::shared_ptr<ConnectionRequest> request)
{
    _OnDisconnectSonars();
    _ConnectSonars(std::move(request));
}

void ConnectionDialog::_OnDisconnectSonars()
{
    m_mode = ModeAsk;
    // With every head gone the firmware question is answered: left visible, the two buttons
    // would make a later Close disconnect a sound connection (and its recording) unasked.
    m_performUpdateButton->hide();
    m_connectAnywayButton->hide();
    if (const auto veduru = m_veduru.lock()) veduru->CloseAll();
    m_managementView->SetDisconnectEnabled(false);
    _ShowConnectionTab();
}

void ConnectionDialog::_OnEscape()
{
    // Only looked: Escape closes as Close does, the heads stay connected.
    if (!m_changedSinceShown) {
        _OnClose();
        return;
    }
    // After a change Escape disconnects as the Disconnect button does: after the same
    // confirmation, which warns about running recordings; Abort keeps everything.
    m_managementView->ConfirmDisconnect();
}

void ConnectionDialog::_WatchUserChanges()
{
    const auto changed = [this] { m_changedSinceShown = true; };
    connect(m_tabWidget->tabBar(), &QTabBar::tabBarClicked, this, [this, changed](int index) {
        if (index != m_tabWidget->currentIndex()) changed();
    });
    // Rows: a click in a list, or the keys moving its selection while it has the focus.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_managementView->findChild<QTableView*>(QStringLiteral("pSonarListView"))),
                                    static_cast<QAbstractItemView*>(m_sessionsView)}) {
        if (!view) continue;
        connect(view, &QAbstractItemView::pressed, this, changed);
        if (QItemSelectionModel* selection = view->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, this, [view, changed] {
                if (view->hasFocus()) changed();
            });
    }
}

// ---- firmware

void ConnectionDialog::_ConnectAnyway(const std::shared_ptr<Widgets>& row)
{
    if (row->firmwareAction != NoAction) return;
    const auto veduru = m_veduru.lock();
    if (!veduru) {
        ConnectionDialogLog().error("zelk_gui_facade::ConnectionDialog::_ConnectAnyway" "No Veduru");
        return;
    }
    if (const auto bathy = veduru->GetBathyVeduru(row->id->protegeId)) {
        row->firmwareAction = ConnectedAnyway;
        bathy->ConnectAnyway(row->id->sonarInfo);
    } else if (const auto fwd = veduru->GetFWDVeduru(row->id->protegeId)) {
        row->firmwareAction = ConnectedAnyway;
        fwd->ConnectAnyway(row->id->sonarInfo);
    } else {
        const QByteArray sonar = row->id->sonarInfo ? row->id->sonarInfo->ToString() : QByteArray();
        ConnectionDialogLog().error("zelk_gui_facade::ConnectionDialog::_ConnectAnyway" "No Sub-Veduru:" " mi: %d si: %s",
                    row->id->protegeId, sonar.constData());
    }
}

void ConnectionDialog::_OnConnectAnyway()
{
    m_mode = ModeConnectAnyway;
    m_performUpdateButton->hide();
    m_connectAnywayButton->hide();
    const auto rows = m_rows;
    for (const auto& row : rows) _ConnectAnyway(row);
    accept();
}

void ConnectionDialog::_OnPerformUpdate()
{
    // The update closes every head: a running recording ends only when the user agrees.
    if (!m_managementView->ConfirmClosingRecordings()) return;
    m_mode = ModeUpdate;
    m_updateQueue.clear();
    for (const auto& row : m_rows) m_updateQueue.push_back(row);
    _OnNextSonarUpdate();
}

void ConnectionDialog::_OnNextSonarUpdate()
{
    while (!m_updateQueue.empty()) {
        const auto row = m_updateQueue.front();
        m_updateQueue.pop_front();
        if (_UpdateFirmware(row, false)) break;
    }
}

bool ConnectionDialog::_UpdateFirmware(const std::shared_ptr<Widgets>& row, bool forced)
{
    if (!((row->needsUpdate || forced) && (row->firmwareAction == NoAction || forced))) return false;
    row->firmwareAction = Updating;
    _OnDisconnectSonars();
    if (m_firmwareUpdater && row->id->sonarInfo) m_firmwareUpdater->UpdateFirmware(*row->id->sonarInfo);
    return true;
}

void ConnectionDialog::_OnUpgradeRequested(std::shared_ptr<const CD::Id> id)
{
    if (!id) return;
    const auto row = _FindRow(*id);
    if (row && m_managementView->ConfirmClosingRecordings()) _UpdateFirmware(row, true);
}

// ---- logs

void ConnectionDialog::_OnRetrieveLogs()
{
    const auto veduru = m_veduru.lock();
    if (!veduru) {
        ConnectionDialogLog().error("zelk_gui_facade::ConnectionDialog::_OnRetrieveLogs" "No Veduru");
        return;
    }
    for (const auto& row : m_rows) {
        row->stateLines->ShowRetrievingLog();
        row->sonarLog->ShowRetrieving();
        row->infoLog->ShowRetrieving();
    }
    veduru->RetrieveLogs();
}

void ConnectionDialog::_OnSystemLog()
{
    SystemLog log(this, Qt::Dialog);
    log.exec();
}

// ---- showing, tabs and discovery

void ConnectionDialog::_OnClose()
{
    if (!m_connectAnywayButton->isHidden()) _OnDisconnectSonars();
    accept();
}

void ConnectionDialog::_OnTabBarClicked(int index)
{
    QWidget* tab = m_tabWidget->widget(index);
    if (tab && tab == m_tabPlaybackBrowser && m_sessionsSelection && m_sessionsSelection->model()) {
        try {
            m_sessionsSelection->model()->revert();
        } catch (const std::exception& e) {
            ConnectionDialogLog().error("The recorded sessions could not be listed: %s", e.what());
        }
    }
    _UpdateDetection(tab);
}

void ConnectionDialog::_OnFinished() { _UpdateDetection(nullptr); }

void ConnectionDialog::_UpdateDetection(QWidget* tab)
{
    if (!m_managementView) return;
    if (tab && tab == m_tabConnectionDialog)
        m_managementView->StartSonarDetection();
    else if (!m_updaterWantsDiscovery)  // a restarted head is still awaited
        m_managementView->StopSonarDetection();
}

void ConnectionDialog::_ShowConnectionState()
{
    ConnectionDialogLog().info("zelk_gui_facade::ConnectionDialog::_ShowConnectionState");
    m_tabWidget->setCurrentWidget(m_tabConnectionState);
    _UpdateDetection(m_tabConnectionState);
    _BringToFront();
}

void ConnectionDialog::_ShowConnectionTab()
{
    m_tabWidget->setCurrentWidget(m_tabConnectionDialog);
    _UpdateDetection(m_tabConnectionDialog);
    _BringToFront();
}

void ConnectionDialog::_BringToFront()
{
    show();
    activateWindow();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ConnectionDialog::showEvent(QShowEvent* event)
{
    m_changedSinceShown = false;
    // The list's headers in the fonts it is shown with: the dialog takes the width they need,
    // within the screen (the list scrolls beyond it).
    m_managementView->FitListToHeaders();
    if (layout()) layout()->activate();
    int wanted = std::max(minimumWidth(), minimumSizeHint().width());
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width() - 16);
    setMinimumWidth(wanted);
    if (width() < wanted) resize(wanted, height());
    QDialog::showEvent(event);
}

void ConnectionDialog::_OnShowRequested()
{
    if (m_autoConnector) {
        m_autoConnector->Start();
        return;
    }
    _ShowConnectionTab();
}

// ---- the playback tab

bool ConnectionDialog::_OpenRecording(Veduru& veduru, const QString& path)
{
    const QString reason = veduru.OpenRecordingOrSayWhy(path);
    if (reason.isEmpty()) return true;
    ConnectionDialogLog().error("Could not open the recording %s: %s", path.toStdString().c_str(), reason.toStdString().c_str());
    QMessageBox box(QMessageBox::Warning, Tr("Error opening file"), reason, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("OpenRecordingError"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

void ConnectionDialog::_OpenPlaybackSession(const QModelIndex& index)
{
    const auto veduru = m_veduru.lock();
    if (!veduru) return;
    const QString path = index.data(Qt::UserRole).toString();
    if (path.isEmpty()) return;
    if (_OpenRecording(*veduru, path)) accept();
}

bool ConnectionDialog::_OnPlaybackListEvent(QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const auto veduru = m_veduru.lock();
    if (!veduru || !m_sessionsSelection) return true;
    const QModelIndexList rows = m_sessionsSelection->selectedRows(0);
    bool opened = true;
    for (const QModelIndex& row : rows) {
        const QString path = row.data(Qt::UserRole).toString();
        // Every session is tried, also after a failure.
        opened = !path.isEmpty() && _OpenRecording(*veduru, path) && opened;
    }
    if (!rows.isEmpty() && opened) accept();
    return true;
}

void ConnectionDialog::_BrowsePlaybackFiles()
{
    if (!m_veduru.lock()) return;
    const QStringList files = QFileDialog::getOpenFileNames(this, Tr("Select one or more files to open"), PlaybackArea(),
                                                            QStringLiteral("ZELK (*.zqm)"));
    // The dialog may have lost its facade while the chooser ran.
    const auto veduru = m_veduru.lock();
    if (!veduru) return;
    bool opened = true;
    for (const QString& file : files) {
        // A recording file lies in a numbered run folder inside its session folder.
        const QString run = QFileInfo(file).absolutePath();
        const QString session = QFileInfo(run).absolutePath();
        opened = _OpenRecording(*veduru, session) && opened;
    }
    // A cancelled chooser opened nothing: the dialog stays.
    if (!files.isEmpty() && opened) accept();
}

// ---- moving the window

void ConnectionDialog::mousePressEvent(QMouseEvent* event) { m_lastMousePosition = event->globalPos(); }

void ConnectionDialog::mouseMoveEvent(QMouseEvent* event)
{
    move(pos() + (event->globalPos() - m_lastMousePosition));
    m_lastMousePosition = event->globalPos();
}

}  // namespace zelk_gui_facade

#include "moc_ConnectionDialog.cpp"
